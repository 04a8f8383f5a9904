#include "replay/tuning.hpp"

#include <algorithm>
#include <cmath>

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

namespace {

// The swings above `threshold` that begin a stride, by index, and whether each lies in a rhythm.
struct Beginnings {
    std::vector<std::size_t> swings;
    std::vector<bool> rhythmic;
    std::vector<std::size_t> chain;  // for a rhythmic one: the number of its run of rhythmic ones
};

// Two strides alike, or one twice the other: a weak step between, under the threshold.
bool alike(double first, double second) {
    const double longer = std::max(first, second), shorter = std::min(first, second);
    return longer <= steadyRhythm * shorter || std::abs(longer / 2 - shorter) <= shorter * doubleStrideTolerance;
}

Beginnings beginningsAt(std::span<const Swing> swings, std::int32_t threshold, std::uint32_t interval) {
    Beginnings found;
    std::vector<std::uint64_t> at;
    for (std::size_t i = 0; i < swings.size(); ++i) {
        if (swings[i].peak <= threshold) continue;
        const std::uint64_t time = static_cast<std::uint64_t>(swings[i].peakReport) * interval;
        if (!at.empty() && time - at.back() < static_cast<std::uint64_t>(shortestStride)) continue;
        at.push_back(time);
        found.swings.push_back(i);
    }
    found.rhythmic.assign(at.size(), false);
    for (std::size_t i = 2; i < at.size(); ++i) {
        const auto first = static_cast<double>(at[i - 1] - at[i - 2]);
        const auto second = static_cast<double>(at[i] - at[i - 1]);
        if (std::max(first, second) <= longestStride && alike(first, second))
            found.rhythmic[i - 2] = found.rhythmic[i - 1] = found.rhythmic[i] = true;
    }
    found.chain.assign(at.size(), 0);
    std::size_t chain = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const bool joined = i > 0 && found.rhythmic[i - 1] && at[i] - at[i - 1] <= longestStride;
        if (found.rhythmic[i] && !joined) ++chain;
        found.chain[i] = chain;
    }
    return found;
}

std::int32_t medianPeak(std::vector<std::int32_t> peaks) {
    std::sort(peaks.begin(), peaks.end());
    return medianOfSorted(peaks);
}

}  // namespace

ThresholdCount countAtThreshold(std::span<const Swing> swings, std::span<const SwingKind> kinds, std::int32_t threshold) {
    ThresholdCount count;
    for (std::size_t i = 0; i < swings.size(); ++i) {
        if (kinds[i] == SwingKind::none) continue;
        const bool step = kinds[i] == SwingKind::step;
        ++(step ? count.steps : count.others);
        if (swings[i].peak > threshold) ++(step ? count.stepsLifted : count.othersLifted);
    }
    return count;
}

ThresholdAdvice adviseThreshold(std::span<const Swing> swings, std::int32_t currentThreshold, std::uint32_t interval) {
    ThresholdAdvice advice;
    // The typical step: the median peak of the steps in a rhythm at the current threshold, or at
    // the highest lower one that finds a rhythm.
    std::vector<std::int32_t> stepPeaks;
    for (std::int32_t threshold = std::max(currentThreshold, restingSwing); stepPeaks.empty() && threshold >= restingSwing;
         threshold -= thresholdStep) {
        const Beginnings beginnings = beginningsAt(swings, threshold, interval);
        for (std::size_t i = 0; i < beginnings.swings.size(); ++i)
            if (beginnings.rhythmic[i]) stepPeaks.push_back(swings[beginnings.swings[i]].peak);
    }
    if (stepPeaks.empty()) return advice;
    advice.found = true;
    advice.typicalStep = medianPeak(stepPeaks);
    // Told apart at half a typical step: below it a swing is too weak to be a step of this walk.
    advice.floor = std::max(advice.typicalStep / 2, restingSwing);
    const Beginnings beginnings = beginningsAt(swings, advice.floor, interval);
    advice.kinds.assign(swings.size(), SwingKind::none);
    std::vector<std::size_t> chainOf(swings.size(), 0);
    for (std::size_t i = 0; i < beginnings.swings.size(); ++i) {
        advice.kinds[beginnings.swings[i]] = beginnings.rhythmic[i] ? SwingKind::step : SwingKind::other;
        chainOf[beginnings.swings[i]] = beginnings.chain[i];
    }
    // A missed step counts when the step before it in its walk is missed too: a step missed
    // alone lets the key up briefly at most, two in a row stop the walk.
    std::int64_t best = 0;
    bool any = false;
    for (std::int32_t threshold = advice.floor; threshold <= advice.typicalStep; threshold += thresholdStep) {
        std::int64_t weight = 0;
        std::size_t previousStep = swings.size();
        for (std::size_t i = 0; i < swings.size(); ++i) {
            if (advice.kinds[i] == SwingKind::other && swings[i].peak > threshold) weight += otherMovementCost;
            if (advice.kinds[i] != SwingKind::step) continue;
            const bool missed = swings[i].peak <= threshold;
            if (missed && previousStep < swings.size() && chainOf[previousStep] == chainOf[i] &&
                swings[previousStep].peak <= threshold)
                weight += 1;
            previousStep = i;
        }
        if (any && weight > best) continue;
        if (!any || weight < best) {
            best = weight;
            advice.lowest = threshold;
        }
        any = true;
        advice.highest = threshold;
    }
    // Three quarters of the way up: a lift at rest holds the key down for prsKeyTime, a step
    // missed alone lets it up briefly at most, so the suggestion leans away from the other
    // movements.
    advice.suggested = advice.lowest + (advice.highest - advice.lowest) * 3 / 4;
    advice.atSuggested = countAtThreshold(swings, advice.kinds, advice.suggested);
    advice.atCurrent = countAtThreshold(swings, advice.kinds, currentThreshold);
    return advice;
}

namespace {

struct StrideSpan {
    std::size_t from = 0;  // the reports of the lifts that begin it and the next
    std::size_t to = 0;
    std::uint32_t milliseconds = 0;
};

std::vector<StrideSpan> strideSpans(std::span<const Lift> lifts, std::uint32_t interval,
                                    std::span<const ControllerGap> gaps) {
    std::vector<StrideSpan> strides;
    const Lift* beginning = nullptr;
    for (const Lift& lift : lifts) {
        if (beginning != nullptr) {
            const double seconds =
                reportSeconds(lift.report, interval, gaps) - reportSeconds(beginning->report, interval, gaps);
            const auto stride = static_cast<std::uint32_t>(std::lround(seconds * 1000.0));
            if (stride < static_cast<std::uint32_t>(shortestStride)) continue;
            if (stride <= longestStride) strides.push_back({beginning->report, lift.report, stride});
        }
        beginning = &lift;
    }
    return strides;
}

}  // namespace

std::vector<std::uint32_t> strideTimes(std::span<const Lift> lifts, std::uint32_t interval,
                                       std::span<const ControllerGap> gaps) {
    std::vector<std::uint32_t> strides;
    for (const StrideSpan& stride : strideSpans(lifts, interval, gaps)) strides.push_back(stride.milliseconds);
    return strides;
}

std::vector<bool> missedLifts(std::span<const Lift> lifts, std::span<const Swing> swings, std::int32_t threshold,
                              std::uint32_t interval, std::span<const ControllerGap> gaps) {
    std::vector<bool> missed;
    for (const StrideSpan& stride : strideSpans(lifts, interval, gaps)) {
        const std::size_t length = stride.to - stride.from;
        // A missed lift halves its stride: it peaks in the middle fifth.
        const std::size_t first = stride.from + length * 2 / 5;
        const std::size_t last = stride.to - length * 2 / 5;
        bool found = false;
        for (const Swing& swing : swings)
            found = found || (swing.peakReport >= first && swing.peakReport <= last && swing.peak <= threshold &&
                              swing.peak > threshold / 2);
        missed.push_back(found);
    }
    return missed;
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

// The value below which `share` of the sorted strides lie, linearly between the nearest ranks.
std::uint32_t strideAt(std::span<const std::uint32_t> sorted, double share) {
    const double rank = share * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(rank);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return static_cast<std::uint32_t>(
        std::lround(sorted[below] + (static_cast<double>(sorted[above]) - sorted[below]) * (rank - below)));
}

// Where the sorted strides fall apart best into two groups: the first index of the slower,
// 0 when no split leaves stridesOfAPace on either side.
std::size_t bestSplit(std::span<const std::uint32_t> sorted) {
    std::vector<double> logs;
    double total = 0;
    for (std::uint32_t stride : sorted) {
        logs.push_back(std::log(std::max<std::uint32_t>(stride, 1)));
        total += logs.back();
    }
    std::size_t split = 0;
    double widest = -1;
    double below = 0;
    const auto n = static_cast<double>(sorted.size());
    for (std::size_t k = 1; k < sorted.size(); ++k) {
        below += logs[k - 1];
        const auto quick = static_cast<double>(k);
        const double between = quick * (n - quick) * std::pow(below / quick - (total - below) / (n - quick), 2);
        if (between > widest) {
            widest = between;
            split = k;
        }
    }
    if (split < stridesOfAPace || sorted.size() - split < stridesOfAPace) return 0;
    return split;
}

}  // namespace

PaceAdvice advisePace(std::span<const std::uint32_t> strides, const std::vector<bool>& missed,
                      std::int32_t currentRunKeyTime) {
    PaceAdvice advice;
    advice.strides = strides.size();
    std::vector<std::pair<std::uint32_t, bool>> pairs;
    for (std::size_t i = 0; i < strides.size(); ++i) pairs.push_back({strides[i], i < missed.size() && missed[i]});
    std::sort(pairs.begin(), pairs.end());
    std::vector<std::uint32_t> sorted;
    for (const auto& pair : pairs) sorted.push_back(pair.first);
    const std::size_t split = bestSplit(sorted);
    if (split == 0) return advice;
    const std::span<const std::uint32_t> quick(sorted.data(), split);
    const std::span<const std::uint32_t> slow(sorted.data() + split, sorted.size() - split);
    const std::uint32_t quickTypical = medianStride(quick);
    const std::uint32_t slowTypical = medianStride(slow);
    std::size_t slowMissed = 0;
    for (std::size_t i = split; i < pairs.size(); ++i) slowMissed += pairs[i].second ? 1 : 0;
    if (quickTypical > longestRunningStride || slowTypical < paceGap * quickTypical ||
        static_cast<double>(slowMissed) >= missedLiftShare * static_cast<double>(slow.size()))
        return advice;
    advice.found = true;
    advice.quick = rangeOf(quick);
    advice.slow = rangeOf(slow);
    advice.quickTypical = quickTypical;
    advice.slowTypical = slowTypical;
    std::uint32_t low = strideAt(quick, 0.9);
    std::uint32_t high = strideAt(slow, 0.1);
    if (low >= high) {
        low = quickTypical;
        high = slowTypical;
    }
    advice.suggested = static_cast<std::int32_t>((low + high) / 2);
    advice.quickRunning = atMost(quick, currentRunKeyTime);
    advice.slowRunning = atMost(slow, currentRunKeyTime);
    return advice;
}

namespace {

// Of the steps, those with the key down somewhere from the step's peak to the next swing's peak.
DetectorCount countCaught(std::span<const Swing> swings, std::span<const SwingKind> kinds,
                          const ReplayTimeline& timeline, std::size_t reportCount) {
    DetectorCount count;
    count.presses = timeline.keySpans.size();
    std::vector<bool> down(reportCount, false);
    for (const KeySpan& span : timeline.keySpans)
        for (std::size_t report = span.pressReport; report < span.releaseReport && report < reportCount; ++report)
            down[report] = true;
    for (std::size_t i = 0; i < swings.size(); ++i) {
        if (kinds[i] != SwingKind::step) continue;
        const std::size_t end = i + 1 < swings.size() ? swings[i + 1].peakReport : reportCount;
        for (std::size_t report = swings[i].peakReport; report < end; ++report) {
            if (!down[report]) continue;
            ++count.stepsCaught;
            break;
        }
    }
    return count;
}

}  // namespace

DetectorAdvice adviseDetector(std::span<const InputReport> reports, const Settings& settings, std::uint32_t interval,
                              std::span<const ControllerGap> gaps) {
    DetectorAdvice advice;
    if (settings.adaptiveDetection == 1) return advice;
    const std::vector<Swing> swings = swingsOf(reports);
    const ThresholdAdvice steps = adviseThreshold(swings, settings.legUpThreshold, interval);
    if (!steps.found) return advice;
    for (SwingKind kind : steps.kinds) advice.steps += kind == SwingKind::step ? 1 : 0;
    Settings adaptive = settings;
    adaptive.adaptiveDetection = 1;
    advice.fixed = countCaught(swings, steps.kinds, replayReports(reports, settings, interval, gaps), reports.size());
    advice.adaptive = countCaught(swings, steps.kinds, replayReports(reports, adaptive, interval, gaps), reports.size());
    const bool catchesMore = advice.adaptive.stepsCaught > advice.fixed.stepsCaught;
    const bool pressesLess = advice.adaptive.presses < advice.fixed.presses;
    advice.suggested = catchesMore || (pressesLess && advice.adaptive.stepsCaught == advice.fixed.stepsCaught);
    return advice;
}

Settings advisedDetector(const DetectorAdvice& advice, const Settings& settings) {
    Settings advised = settings;
    if (advice.suggested) advised.adaptiveDetection = 1;
    return advised;
}

std::vector<Swing> detectorSwings(std::span<const InputReport> reports, const Settings& settings) {
    return settings.adaptiveDetection == 1 ? liftableSwingsOf(reports) : swingsOf(reports);
}
