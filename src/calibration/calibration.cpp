#include "calibration/calibration.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "stepping/swings.hpp"
#include "stepping/step_detector.hpp"

const char* toString(CalibrationOutcome outcome) {
    switch (outcome) {
        case CalibrationOutcome::found: return "found";
        case CalibrationOutcome::noSwing: return "noSwing";
        case CalibrationOutcome::notStill: return "notStill";
        case CalibrationOutcome::fewSteps: return "fewSteps";
        case CalibrationOutcome::jogSkipped: return "jogSkipped";
        case CalibrationOutcome::fewJogSteps: return "fewJogSteps";
        case CalibrationOutcome::samePace: return "samePace";
    }
    return "unknown";
}

namespace {

// The detector keeps 0 for "no timer": the phase's clock starts at 1.
constexpr std::uint32_t clockStart = 1;

std::uint32_t unusedClock() { return clockStart; }

InputReport reportOf(std::int16_t legSwing, std::uint8_t buttons = 0) {
    InputReport report;
    report.buttons = buttons;
    report.legSwing = legSwing;
    report.buffer = encodeInputReport(buttons, legSwing);
    return report;
}

// Conversion switched on as the wearer would, by holding SL; with conversion off the detector
// reads no clock.
StepDetector convertingDetector(const Settings& settings) {
    StepDetector detector;
    const InputReport slHeld = reportOf(0, buttonSl);
    for (std::int32_t i = 0; i < holdReports; ++i) detector.processReport(slHeld, settings, ClockSource(unusedClock));
    return detector;
}

// The times of the phase's lifts, as the detector lifts.
std::vector<std::uint32_t> liftTimes(std::span<const TimedSwing> phase, const Settings& settings) {
    std::vector<std::uint32_t> lifts;
    StepDetector detector = convertingDetector(settings);
    std::uint32_t now = clockStart;
    auto clock = [&now] { return now; };
    for (const TimedSwing& sample : phase) {
        now = clockStart + sample.milliseconds;
        for (const StepAction& action : detector.processReport(reportOf(sample.legSwing), settings, ClockSource(clock)))
            if (action.kind == StepActionKind::event && action.event == DebugEvent::legUp) lifts.push_back(now);
    }
    return lifts;
}

// Half the median of the sorted peaks above `bar`, and never below restingSwing.
std::int32_t nextBar(std::span<const std::int32_t> sorted, std::int32_t bar) {
    const auto above = std::upper_bound(sorted.begin(), sorted.end(), bar);
    return std::max(medianOfSorted({above, sorted.end()}) / 2, restingSwing);
}

// The walk's steps: a typical step peaks at the median of the swings that peak above half of it.
// From half the strongest swing, the bar is lowered to half the median of the swings above it
// until it holds still (it never rises, so this ends). The steps are the swings above a quarter
// of a typical step (and above restingSwing): a weak step still counts, sway and rebounds do not.
struct WalkSteps {
    std::int32_t typical = 0;  // 0: no swing above restingSwing
    std::vector<std::int32_t> peaks;  // of the steps, sorted
};

WalkSteps walkSteps(std::vector<std::int32_t> peaks) {
    WalkSteps steps;
    std::sort(peaks.begin(), peaks.end());
    if (peaks.empty() || peaks.back() <= restingSwing) return steps;
    std::int32_t bar = std::max(peaks.back() / 2, restingSwing);
    for (std::int32_t next = nextBar(peaks, bar); next < bar; next = nextBar(peaks, bar)) bar = next;
    steps.typical = medianOfSorted({std::upper_bound(peaks.begin(), peaks.end(), bar), peaks.end()});
    const std::int32_t floor = std::max(steps.typical / 4, restingSwing);
    steps.peaks.assign(std::upper_bound(peaks.begin(), peaks.end(), floor), peaks.end());
    return steps;
}

std::vector<std::int32_t> phasePeaks(std::span<const TimedSwing> phase) {
    std::vector<InputReport> reports;
    reports.reserve(phase.size());
    for (const TimedSwing& sample : phase) reports.push_back(reportOf(sample.legSwing));
    return swingPeaks(reports);
}

std::int32_t roundUpToStep(double milliseconds) {
    return static_cast<std::int32_t>(std::ceil(milliseconds / timeStep)) * timeStep;
}

CalibratedValue foundValue(std::int32_t value) { return {CalibrationOutcome::found, value}; }
CalibratedValue notFound(CalibrationOutcome outcome) { return {outcome, 0}; }

// A threshold at stepCatchShare of a typical step catches the walk's swings with margin; it must
// also stand stillMargin above everything the still phase showed.
void findThreshold(const CalibrationPhases& phases, Calibration& calibration) {
    for (const TimedSwing& sample : phases.still)
        calibration.stillPeak = std::max<std::int32_t>(calibration.stillPeak, sample.legSwing);
    const WalkSteps steps = walkSteps(phasePeaks(phases.walking));
    if (steps.typical == 0) {
        calibration.legUpThreshold = notFound(CalibrationOutcome::noSwing);
        return;
    }
    calibration.typicalStep = steps.typical;
    const auto threshold = static_cast<std::int32_t>(std::lround(steps.typical * stepCatchShare));
    const auto stillFloor = static_cast<std::int32_t>(std::lround(calibration.stillPeak * stillMargin));
    calibration.legUpThreshold =
        threshold > stillFloor ? foundValue(threshold) : notFound(CalibrationOutcome::notStill);
}

// The strides of the walk at the threshold in force, as the run key counts them: a stride begins
// at a lift shortestStride or more after the last one began. One of missedLiftRatio usual strides
// or more is a lift that did not count, and no pace.
void findHoldTime(const CalibrationPhases& phases, const Settings& settings, Calibration& calibration) {
    std::vector<std::uint32_t> strides;
    std::optional<std::uint32_t> strideStart;
    for (std::uint32_t lift : liftTimes(phases.walking, settings)) {
        if (strideStart && lift - *strideStart < static_cast<std::uint32_t>(shortestStride)) continue;
        if (strideStart && lift - *strideStart <= longestStride) strides.push_back(lift - *strideStart);
        strideStart = lift;
    }
    if (strides.size() < stridesOfAPace) {
        calibration.prsKeyTime = notFound(CalibrationOutcome::fewSteps);
        return;
    }
    std::sort(strides.begin(), strides.end());
    const std::uint32_t median = strides[strides.size() / 2];
    std::uint32_t slowest = median;
    for (std::uint32_t stride : strides)
        if (stride < missedLiftRatio * median) slowest = stride;
    calibration.medianStride = median;
    calibration.slowestStride = slowest;
    calibration.prsKeyTime = foundValue(roundUpToStep(std::max(stridesHeld * median, slowStrideMargin * slowest)));
}

double runKeyShare(const PhaseOutcome& outcome) {
    if (outcome.strides == 0) return 0;
    return static_cast<double>(outcome.runKeyStrides) / static_cast<double>(outcome.strides);
}

// runKeyTime tried from the shortest up, through the detector's own run key: the walk's pace ends
// at the last time at which the walk still holds the run key at no more than walkingShiftShare of
// its strides, the jog's begins at the first at which the jog holds it at joggingShiftShare of
// its strides. Halfway between the two, when the jog's lies below the walk's.
void findPaceTime(const CalibrationPhases& phases, Settings settings, Calibration& calibration) {
    if (phases.jogging.empty()) {
        calibration.runKeyTime = notFound(CalibrationOutcome::jogSkipped);
        return;
    }
    settings.runKeyTime = longestPaceTime;
    if (replayPhase(phases.jogging, settings).strides < stridesOfAPace) {
        calibration.runKeyTime = notFound(CalibrationOutcome::fewJogSteps);
        return;
    }
    std::int32_t walkEnds = 0;
    std::int32_t jogBegins = 0;
    for (std::int32_t time = timeStep; time <= longestPaceTime; time += timeStep) {
        settings.runKeyTime = time;
        if (walkEnds == time - timeStep && runKeyShare(replayPhase(phases.walking, settings)) <= walkingShiftShare)
            walkEnds = time;
        if (jogBegins == 0) {
            const PhaseOutcome jog = replayPhase(phases.jogging, settings);
            if (runKeyShare(jog) >= joggingShiftShare) jogBegins = time;
        }
        if (walkEnds != time && jogBegins != 0) break;
    }
    if (jogBegins == 0 || jogBegins > walkEnds) {
        calibration.runKeyTime = notFound(CalibrationOutcome::samePace);
        return;
    }
    calibration.runKeyTime = foundValue(roundUpToStep((walkEnds + jogBegins) / 2.0));
}

}  // namespace

PhaseOutcome replayPhase(std::span<const TimedSwing> phase, const Settings& settings) {
    PhaseOutcome outcome;
    if (phase.empty()) return outcome;
    StepDetector detector = convertingDetector(settings);
    std::uint32_t now = clockStart;
    auto clock = [&now] { return now; };
    std::uint32_t previous = phase.front().milliseconds;
    std::optional<std::uint32_t> strideStart;
    std::size_t strides = 0;  // since the stretch of movement began
    for (const TimedSwing& sample : phase) {
        // A pause between two pieces of a phase is no time the key was down.
        if (detector.state().keyHeld != 0 && sample.milliseconds - previous <= longestStride)
            outcome.keyDownMilliseconds += sample.milliseconds - previous;
        previous = sample.milliseconds;
        now = clockStart + sample.milliseconds;
        bool lifted = false;
        for (const StepAction& action : detector.processReport(reportOf(sample.legSwing), settings, ClockSource(clock))) {
            if (action.kind == StepActionKind::keyPress) ++outcome.presses;
            if (action.kind == StepActionKind::event && action.event == DebugEvent::legUp) lifted = true;
        }
        if (!lifted) continue;
        ++outcome.lifts;
        if (strideStart && now - *strideStart < static_cast<std::uint32_t>(shortestStride)) continue;
        strides = strideStart && now - *strideStart <= longestStride ? strides + 1 : 0;
        strideStart = now;
        if (strides < static_cast<std::size_t>(quickStridesToRun)) continue;
        ++outcome.strides;
        if (detector.state().runKeyHeld != 0) ++outcome.runKeyStrides;
    }
    outcome.milliseconds = phase.back().milliseconds - phase.front().milliseconds;
    return outcome;
}

Calibration calibrate(const CalibrationPhases& phases, const Settings& current) {
    Calibration calibration;
    Settings inForce = current;
    findThreshold(phases, calibration);
    if (calibration.legUpThreshold.found()) inForce.legUpThreshold = calibration.legUpThreshold.value;
    if (calibration.legUpThreshold.outcome == CalibrationOutcome::noSwing) {
        calibration.prsKeyTime = notFound(CalibrationOutcome::noSwing);
    } else {
        findHoldTime(phases, inForce, calibration);
    }
    if (calibration.prsKeyTime.found()) inForce.prsKeyTime = calibration.prsKeyTime.value;
    if (calibration.legUpThreshold.outcome == CalibrationOutcome::noSwing) {
        calibration.runKeyTime = notFound(phases.jogging.empty() ? CalibrationOutcome::jogSkipped
                                                                 : CalibrationOutcome::noSwing);
    } else {
        findPaceTime(phases, inForce, calibration);
    }
    return calibration;
}

Settings calibratedSettings(const Calibration& calibration, const Settings& current) {
    Settings settings = current;
    if (calibration.legUpThreshold.found()) settings.legUpThreshold = calibration.legUpThreshold.value;
    if (calibration.prsKeyTime.found()) settings.prsKeyTime = calibration.prsKeyTime.value;
    if (calibration.runKeyTime.found()) settings.runKeyTime = calibration.runKeyTime.value;
    return settings;
}

CalibrationCheck checkCalibration(const CalibrationPhases& phases, const Settings& settings) {
    CalibrationCheck check;
    const WalkSteps steps = walkSteps(phasePeaks(phases.walking));
    check.steps = steps.peaks.size();
    for (std::int32_t peak : steps.peaks)
        if (peak > settings.legUpThreshold) ++check.stepsCaught;
    check.still = replayPhase(phases.still, settings);
    check.walking = replayPhase(phases.walking, settings);
    check.jogging = replayPhase(phases.jogging, settings);
    return check;
}
