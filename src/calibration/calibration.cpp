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
        case CalibrationOutcome::fewCaught: return "fewCaught";
        case CalibrationOutcome::shortHold: return "shortHold";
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

// What the detector did at each report of a phase.
struct ReportSeen {
    bool lift = false;     // the leg was lifted at it
    bool keyDown = false;  // the step key was down after it
};

std::vector<ReportSeen> seenReports(std::span<const TimedSwing> phase, const Settings& settings) {
    std::vector<ReportSeen> seen(phase.size());
    StepDetector detector = convertingDetector(settings);
    std::uint32_t now = clockStart;
    auto clock = [&now] { return now; };
    for (std::size_t i = 0; i < phase.size(); ++i) {
        now = clockStart + phase[i].milliseconds;
        for (const StepAction& action : detector.processReport(reportOf(phase[i].legSwing), settings, ClockSource(clock)))
            if (action.kind == StepActionKind::event && action.event == DebugEvent::legUp) seen[i].lift = true;
        seen[i].keyDown = detector.state().keyHeld != 0;
    }
    return seen;
}

// Half the median of the sorted peaks above `bar`, and never below restingSwing.
std::int32_t nextBar(std::span<const std::int32_t> sorted, std::int32_t bar) {
    const auto above = std::upper_bound(sorted.begin(), sorted.end(), bar);
    return std::max(medianOfSorted({above, sorted.end()}) / 2, restingSwing);
}

// The phase's swings as the detector in force counts them: adaptiveDetection 1 lifts at no jolt.
std::vector<Swing> phaseSwings(std::span<const TimedSwing> phase, const Settings& settings) {
    std::vector<InputReport> reports;
    reports.reserve(phase.size());
    for (const TimedSwing& sample : phase) reports.push_back(reportOf(sample.legSwing));
    return settings.adaptiveDetection == 1 ? liftableSwingsOf(reports) : swingsOf(reports);
}

// The walk's steps: a typical step peaks at the median of the swings that peak above half of it.
// From half the strongest swing, the bar is lowered to half the median of the swings above it
// until it holds still (it never rises, so this ends). The steps are the swings above a quarter
// of a typical step (and above restingSwing): a weak step still counts, sway and rebounds do not.
struct WalkSteps {
    std::int32_t typical = 0;  // 0: no swing above restingSwing
    std::vector<Swing> swings;  // the steps, in the walk's order
};

WalkSteps walkSteps(std::span<const Swing> swings) {
    WalkSteps steps;
    std::vector<std::int32_t> peaks;
    for (const Swing& swing : swings) peaks.push_back(swing.peak);
    std::sort(peaks.begin(), peaks.end());
    if (peaks.empty() || peaks.back() <= restingSwing) return steps;
    std::int32_t bar = std::max(peaks.back() / 2, restingSwing);
    for (std::int32_t next = nextBar(peaks, bar); next < bar; next = nextBar(peaks, bar)) bar = next;
    steps.typical = medianOfSorted({std::upper_bound(peaks.begin(), peaks.end(), bar), peaks.end()});
    const std::int32_t floor = std::max(steps.typical / 4, restingSwing);
    for (const Swing& swing : swings)
        if (swing.peak > floor) steps.swings.push_back(swing);
    return steps;
}

// Of the walk's steps, those that the detector catches: it lifts the leg in the step's swing
// (legSwing 1 or more throughout), and the key is down from that lift on, or goes down before the
// next step's swing begins (adaptiveDetection 1 may press at the stance after a lift).
std::size_t stepsCaught(std::span<const TimedSwing> walk, std::span<const Swing> steps, const Settings& settings) {
    const std::vector<ReportSeen> seen = seenReports(walk, settings);
    const auto swingBegin = [&walk](std::size_t report) {
        while (report > 0 && walk[report - 1].legSwing >= 1) --report;
        return report;
    };
    std::size_t caught = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::size_t next = i + 1 < steps.size() ? swingBegin(steps[i + 1].peakReport) : walk.size();
        std::size_t report = swingBegin(steps[i].peakReport);
        while (report < walk.size() && walk[report].legSwing >= 1 && !seen[report].lift) ++report;
        if (report == walk.size() || !seen[report].lift) continue;
        for (; report < next; ++report) {
            if (!seen[report].keyDown) continue;
            ++caught;
            break;
        }
    }
    return caught;
}

std::int32_t roundUpToStep(double milliseconds) {
    return static_cast<std::int32_t>(std::ceil(milliseconds / timeStep)) * timeStep;
}

CalibratedValue foundValue(std::int32_t value) { return {CalibrationOutcome::found, value}; }
CalibratedValue notFound(CalibrationOutcome outcome) { return {outcome, 0}; }

// A threshold at stepCatchShare of a typical step catches the walk's swings with margin; it must
// also stand stillMargin above everything the still phase showed, and the detector must catch at
// least caughtShare of the walk's steps with it.
void findThreshold(const CalibrationPhases& phases, const Settings& settings, Calibration& calibration) {
    for (const Swing& swing : phaseSwings(phases.still, settings))
        calibration.stillPeak = std::max(calibration.stillPeak, swing.peak);
    const WalkSteps steps = walkSteps(phaseSwings(phases.walking, settings));
    if (steps.typical == 0) {
        calibration.legUpThreshold = notFound(CalibrationOutcome::noSwing);
        return;
    }
    calibration.typicalStep = steps.typical;
    const auto threshold = static_cast<std::int32_t>(std::lround(steps.typical * stepCatchShare));
    const auto stillFloor = static_cast<std::int32_t>(std::lround(calibration.stillPeak * stillMargin));
    if (threshold <= stillFloor) {
        calibration.legUpThreshold = notFound(CalibrationOutcome::notStill);
        return;
    }
    Settings trial = settings;
    trial.legUpThreshold = threshold;
    const std::size_t caught = stepsCaught(phases.walking, steps.swings, trial);
    calibration.legUpThreshold = static_cast<double>(caught) >= caughtShare * static_cast<double>(steps.swings.size())
                                     ? foundValue(threshold)
                                     : notFound(CalibrationOutcome::fewCaught);
}

// The strides of the walk at the threshold in force, as the run key counts them: a stride begins
// at a lift shortestStride or more after the last one began. One of missedLiftRatio usual strides
// or more is a lift that did not count, and no pace.
void findHoldTime(const CalibrationPhases& phases, const Settings& settings, Calibration& calibration) {
    std::vector<std::uint32_t> strides;
    std::optional<std::uint32_t> strideStart;
    const std::vector<ReportSeen> seen = seenReports(phases.walking, settings);
    for (std::size_t report = 0; report < seen.size(); ++report) {
        if (!seen[report].lift) continue;
        const std::uint32_t lift = phases.walking[report].milliseconds;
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
    calibration.prsKeyTime = foundValue(roundUpToStep(adaptiveStridesHeld * slowest));
}

double runKeyShare(const PhaseOutcome& outcome) {
    if (outcome.strides == 0) return 0;
    return static_cast<double>(outcome.runKeyStrides) / static_cast<double>(outcome.strides);
}

// runKeyTime tried from the shortest up, through the detector's own run key: the walk's pace ends
// at the last time at which the walk still holds the run key at no more than walkingShiftShare of
// its strides, the jog's begins at the first at which the jog holds it at joggingShiftShare of
// its strides. Halfway between the two, when the jog's lies below the walk's; and under the
// prsKeyTime in force, since the run key is only ever down while the step key is, so that the
// walk's pace ends there at the latest.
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
    walkEnds = std::min(walkEnds, (settings.prsKeyTime - 1) / timeStep * timeStep);
    if (jogBegins > walkEnds) {
        calibration.runKeyTime = notFound(CalibrationOutcome::shortHold);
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
    inForce.adaptiveDetection = chosenDetection;
    findThreshold(phases, inForce, calibration);
    if (calibration.legUpThreshold.found()) inForce.legUpThreshold = calibration.legUpThreshold.value;
    if (calibration.legUpThreshold.outcome == CalibrationOutcome::noSwing) {
        calibration.prsKeyTime = notFound(CalibrationOutcome::noSwing);
    } else {
        findHoldTime(phases, inForce, calibration);
    }
    if (calibration.prsKeyTime.found()) inForce.prsKeyTime = calibration.prsKeyTime.value;
    // The detector is chosen with a value that was computed for it, and only then.
    calibration.adaptiveDetection = calibration.legUpThreshold.found() || calibration.prsKeyTime.found()
                                        ? foundValue(chosenDetection)
                                        : notFound(calibration.prsKeyTime.outcome);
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
    if (calibration.adaptiveDetection.found()) settings.adaptiveDetection = calibration.adaptiveDetection.value;
    return settings;
}

CalibrationCheck checkCalibration(const CalibrationPhases& phases, const Settings& settings) {
    CalibrationCheck check;
    const WalkSteps steps = walkSteps(phaseSwings(phases.walking, settings));
    check.steps = steps.swings.size();
    check.stepsCaught = stepsCaught(phases.walking, steps.swings, settings);
    check.still = replayPhase(phases.still, settings);
    check.walking = replayPhase(phases.walking, settings);
    check.jogging = replayPhase(phases.jogging, settings);
    return check;
}
