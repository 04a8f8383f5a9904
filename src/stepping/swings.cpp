#include "stepping/swings.hpp"

std::vector<Swing> swingsOf(std::span<const InputReport> reports) {
    std::vector<Swing> swings;
    bool inSwing = false;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const std::int32_t legSwing = reports[i].legSwing;
        if (legSwing < 1) {
            inSwing = false;
            continue;
        }
        // A later equal peak does not replace the first: 0, 5, 9, 9, 3 gives report 2 with peak 9.
        if (!inSwing || legSwing > swings.back().peak) {
            if (!inSwing) swings.push_back({});
            swings.back() = Swing{i, legSwing};
        }
        inSwing = true;
    }
    return swings;
}

std::vector<Swing> liftableSwingsOf(std::span<const InputReport> reports) {
    std::vector<Swing> swings;
    bool inSwing = false;
    bool counted = false;  // the swing has a report that the next one stays over a fifth of
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const std::int32_t legSwing = reports[i].legSwing;
        if (legSwing < 1) {
            inSwing = false;
            continue;
        }
        if (!inSwing) counted = false;
        inSwing = true;
        if (i + 1 == reports.size() || reports[i + 1].legSwing * 5 <= legSwing) continue;
        if (!counted) swings.push_back({});
        if (!counted || legSwing > swings.back().peak) swings.back() = Swing{i, legSwing};
        counted = true;
    }
    return swings;
}

std::vector<std::int32_t> swingPeaks(std::span<const InputReport> reports) {
    std::vector<std::int32_t> peaks;
    for (const Swing& swing : swingsOf(reports)) peaks.push_back(swing.peak);
    return peaks;
}

std::int32_t medianOfSorted(std::span<const std::int32_t> sorted) {
    const std::size_t middle = sorted.size() / 2;
    if (sorted.size() % 2 != 0) return sorted[middle];
    // Adding in 64 bits keeps two large peaks from overflowing.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(sorted[middle - 1]) + sorted[middle]) / 2);
}
