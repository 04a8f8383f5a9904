#include "replay/tuning.hpp"

#include <algorithm>
#include <cmath>

namespace {

std::int32_t medianOfSorted(std::span<const std::int32_t> sorted) {
    const std::size_t middle = sorted.size() / 2;
    if (sorted.size() % 2 != 0) return sorted[middle];
    return static_cast<std::int32_t>((static_cast<std::int64_t>(sorted[middle - 1]) + sorted[middle]) / 2);
}

// Half the median of the sorted peaks above `bar`, and never below restingSwing.
std::int32_t nextBar(std::span<const std::int32_t> sorted, std::int32_t bar) {
    const auto above = std::upper_bound(sorted.begin(), sorted.end(), bar);
    const std::int32_t half = medianOfSorted({above, sorted.end()}) / 2;
    return std::max(half, restingSwing);
}

}  // namespace

PeakSummary summarizePeaks(std::vector<std::int32_t> peaks) {
    PeakSummary summary;
    if (peaks.empty()) return summary;
    std::sort(peaks.begin(), peaks.end());
    summary.count = peaks.size();
    summary.minimum = peaks.front();
    summary.median = medianOfSorted(peaks);
    summary.maximum = peaks.back();
    return summary;
}

std::vector<std::int32_t> liftPeaks(std::span<const Lift> lifts) {
    std::vector<std::int32_t> peaks;
    for (const Lift& lift : lifts) peaks.push_back(lift.peak);
    return peaks;
}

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

ThresholdAdvice adviseThreshold(std::span<const std::int32_t> swingPeaks, std::int32_t currentThreshold) {
    ThresholdAdvice advice;
    std::vector<std::int32_t> sorted(swingPeaks.begin(), swingPeaks.end());
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty() || sorted.back() <= restingSwing) return advice;
    // Each new bar is at most the one before: the swings above it only gain weaker members.
    std::int32_t bar = std::max(sorted.back() / 2, restingSwing);
    for (std::int32_t next = nextBar(sorted, bar); next < bar; next = nextBar(sorted, bar)) bar = next;
    advice.found = true;
    advice.typicalStep = medianOfSorted({std::upper_bound(sorted.begin(), sorted.end(), bar), sorted.end()});
    const std::int32_t stepFloor = std::max(advice.typicalStep / 4, restingSwing);
    const auto firstStep = std::upper_bound(sorted.begin(), sorted.end(), stepFloor);
    advice.steps = static_cast<std::size_t>(sorted.end() - firstStep);
    advice.weakestStep = *firstStep;
    advice.strongestOther = firstStep == sorted.begin() ? 0 : std::max(*(firstStep - 1), 0);
    advice.suggested = advice.typicalStep / 2;
    if (advice.weakestStep * 4 / 5 < advice.suggested) {
        advice.suggested = advice.weakestStep * 4 / 5;
        advice.rule = AdviceRule::belowWeakest;
    }
    if (advice.suggested <= advice.strongestOther) {
        advice.suggested = (advice.strongestOther + advice.weakestStep) / 2;
        advice.rule = AdviceRule::between;
    }
    for (auto peak = sorted.begin(); peak != sorted.end(); ++peak) {
        const bool step = peak >= firstStep;
        const bool lifts = *peak > currentThreshold;
        if (step && !lifts) ++advice.missedSteps;
        if (!step && lifts) ++advice.otherLifts;
    }
    return advice;
}

std::vector<std::uint32_t> strideTimes(std::span<const Lift> lifts, std::uint32_t interval,
                                       std::span<const ControllerGap> gaps) {
    std::vector<std::uint32_t> strides;
    for (std::size_t i = 1; i < lifts.size(); ++i) {
        const double seconds =
            reportSeconds(lifts[i].report, interval, gaps) - reportSeconds(lifts[i - 1].report, interval, gaps);
        const auto stride = static_cast<std::uint32_t>(std::lround(seconds * 1000.0));
        if (stride <= longestStride) strides.push_back(stride);
    }
    return strides;
}

namespace {

std::uint32_t medianStride(std::span<const std::uint32_t> sorted) {
    const std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 != 0 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

StrideRange rangeOf(std::span<const std::uint32_t> sorted) { return {sorted.size(), sorted.front(), sorted.back()}; }

std::size_t atMost(std::span<const std::uint32_t> sorted, std::int32_t limit) {
    if (limit < 0) return 0;
    return static_cast<std::size_t>(std::upper_bound(sorted.begin(), sorted.end(), static_cast<std::uint32_t>(limit)) -
                                    sorted.begin());
}

}  // namespace

PaceAdvice advisePace(std::span<const std::uint32_t> strides, std::int32_t currentRunKeyTime) {
    PaceAdvice advice;
    advice.strides = strides.size();
    std::vector<std::uint32_t> sorted(strides.begin(), strides.end());
    std::sort(sorted.begin(), sorted.end());
    std::size_t split = 0;
    double widest = 0;
    for (std::size_t k = stridesOfAPace; k + stridesOfAPace <= sorted.size(); ++k) {
        const double ratio = static_cast<double>(sorted[k]) / std::max<std::uint32_t>(sorted[k - 1], 1);
        if (ratio > widest) {
            widest = ratio;
            split = k;
        }
    }
    if (split == 0 || widest < paceGap) return advice;
    const std::span<const std::uint32_t> quick(sorted.data(), split);
    const std::span<const std::uint32_t> slow(sorted.data() + split, sorted.size() - split);
    if (medianStride(slow) >= missedStepRatio * medianStride(quick)) return advice;
    advice.found = true;
    advice.quick = rangeOf(quick);
    advice.slow = rangeOf(slow);
    // A runKeyTime holds the run key at a stride of at most itself.
    advice.suggested = static_cast<std::int32_t>((advice.quick.longest + advice.slow.shortest) / 2);
    advice.quickRunning = atMost(quick, currentRunKeyTime);
    advice.slowRunning = atMost(slow, currentRunKeyTime);
    return advice;
}
