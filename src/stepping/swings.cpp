#include "stepping/swings.hpp"

#include <algorithm>

std::vector<std::int32_t> swingPeaks(std::span<const InputReport> reports) {
    std::vector<std::int32_t> peaks;
    bool inSwing = false;
    for (const InputReport& report : reports) {
        if (report.legSwing < 1) {
            inSwing = false;
            continue;
        }
        if (!inSwing) peaks.push_back(report.legSwing);
        inSwing = true;
        peaks.back() = std::max<std::int32_t>(peaks.back(), report.legSwing);
    }
    return peaks;
}

std::vector<Swing> swingsOf(std::span<const InputReport> reports) {
    std::vector<Swing> swings;
    bool inSwing = false;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const std::int32_t legSwing = reports[i].legSwing;
        if (legSwing < 1) {
            inSwing = false;
            continue;
        }
        if (!inSwing || legSwing > swings.back().peak) {
            if (!inSwing) swings.push_back({});
            swings.back() = Swing{i, legSwing};
        }
        inSwing = true;
    }
    return swings;
}
