#include "calibration/calibration.hpp"

#include <algorithm>
#include <cmath>

#include "replay/tuning.hpp"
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
    const std::vector<std::int32_t> peaks = phasePeaks(phases.walking);
    const ThresholdAdvice advice = adviseThreshold(peaks, 0);
    if (!advice.found) {
        calibration.legUpThreshold = notFound(CalibrationOutcome::noSwing);
        return;
    }
    calibration.typicalStep = advice.typicalStep;
    const auto threshold = static_cast<std::int32_t>(std::lround(advice.typicalStep * stepCatchShare));
    const auto stillFloor = static_cast<std::int32_t>(std::lround(calibration.stillPeak * stillMargin));
    calibration.legUpThreshold =
        threshold > stillFloor ? foundValue(threshold) : notFound(CalibrationOutcome::notStill);
}

// The strides of the walk at the threshold in force: a stride of missedStepRatio usual ones or
// more is a lift that did not count, and is no pace.
void findHoldTime(const CalibrationPhases& phases, const Settings& settings, Calibration& calibration) {
    const std::vector<std::uint32_t> lifts = liftTimes(phases.walking, settings);
    std::vector<std::uint32_t> strides;
    for (std::size_t i = 1; i < lifts.size(); ++i)
        if (lifts[i] - lifts[i - 1] <= longestStride) strides.push_back(lifts[i] - lifts[i - 1]);
    if (strides.size() < stridesOfAPace) {
        calibration.prsKeyTime = notFound(CalibrationOutcome::fewSteps);
        return;
    }
    std::sort(strides.begin(), strides.end());
    const std::uint32_t median = strides[strides.size() / 2];
    std::uint32_t slowest = median;
    for (std::uint32_t stride : strides)
        if (stride < missedStepRatio * median) slowest = stride;
    calibration.medianStride = median;
    calibration.slowestStride = slowest;
    calibration.prsKeyTime = foundValue(roundUpToStep(std::max(stridesHeld * median, slowStrideMargin * slowest)));
}

double runKeyShare(const PhaseOutcome& outcome, std::size_t uncounted) {
    if (outcome.lifts <= uncounted) return 0;
    return static_cast<double>(outcome.runKeyLifts) / static_cast<double>(outcome.lifts - uncounted);
}

// runKeyTime tried from the shortest up, through the detector's own run key: the walk's pace ends
// at the last time at which the walk still holds the run key at no more than walkingShiftShare of
// its lifts, the jog's begins at the first at which the jog holds it at joggingShiftShare of its
// counted lifts. Halfway between the two, when the jog's lies below the walk's.
void findPaceTime(const CalibrationPhases& phases, Settings settings, Calibration& calibration) {
    if (phases.jogging.empty()) {
        calibration.runKeyTime = notFound(CalibrationOutcome::jogSkipped);
        return;
    }
    settings.runKeyTime = longestPaceTime;
    if (replayPhase(phases.jogging, settings).lifts < paceLifts + stridesOfAPace) {
        calibration.runKeyTime = notFound(CalibrationOutcome::fewJogSteps);
        return;
    }
    std::int32_t walkEnds = 0;
    std::int32_t jogBegins = 0;
    for (std::int32_t time = timeStep; time <= longestPaceTime; time += timeStep) {
        settings.runKeyTime = time;
        if (walkEnds == time - timeStep && runKeyShare(replayPhase(phases.walking, settings), 0) <= walkingShiftShare)
            walkEnds = time;
        if (jogBegins == 0) {
            const PhaseOutcome jog = replayPhase(phases.jogging, settings);
            if (runKeyShare(jog, paceLifts) >= joggingShiftShare) jogBegins = time;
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
    for (const TimedSwing& sample : phase) {
        if (detector.state().keyHeld != 0) outcome.keyDownMilliseconds += sample.milliseconds - previous;
        previous = sample.milliseconds;
        now = clockStart + sample.milliseconds;
        bool lifted = false;
        for (const StepAction& action : detector.processReport(reportOf(sample.legSwing), settings, ClockSource(clock))) {
            if (action.kind == StepActionKind::keyPress) ++outcome.presses;
            if (action.kind == StepActionKind::event && action.event == DebugEvent::legUp) lifted = true;
        }
        if (!lifted) continue;
        ++outcome.lifts;
        if (detector.state().runKeyHeld != 0) ++outcome.runKeyLifts;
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
    const ThresholdAdvice steps = adviseThreshold(phasePeaks(phases.walking), settings.legUpThreshold);
    if (steps.found) {
        check.steps = steps.steps;
        check.stepsCaught = steps.steps - steps.missedSteps;
    }
    check.still = replayPhase(phases.still, settings);
    check.walking = replayPhase(phases.walking, settings);
    check.jogging = replayPhase(phases.jogging, settings);
    return check;
}
