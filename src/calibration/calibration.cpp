#include "calibration/calibration.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <optional>

#include "stepping/swings.hpp"
#include "stepping/step_detector.hpp"
#include "stepping/two_legs.hpp"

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
        case CalibrationOutcome::unclearSign: return "unclearSign";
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
std::size_t stepsCaughtIn(std::span<const TimedSwing> walk, std::span<const Swing> steps,
                          std::span<const ReportSeen> seen) {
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

std::size_t stepsCaught(std::span<const TimedSwing> walk, std::span<const Swing> steps, const Settings& settings) {
    return stepsCaughtIn(walk, steps, seenReports(walk, settings));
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

// A leg's strides as the run key counts them: a stride begins at a lift shortestStride or more
// after the last one began, and ends at the next such lift; the run key could be down at its end
// from the quickStridesToRun-th of a stretch of movement on (a pause longer than longestStride
// begins a new one).
struct StrideCount {
    std::optional<std::uint32_t> start;
    std::size_t strides = 0;  // since the stretch of movement began

    // A lift at `now`: whether it ends a stride that the run key could be down at.
    bool countsAt(std::uint32_t now) {
        if (start && now - *start < static_cast<std::uint32_t>(shortestStride)) return false;
        strides = start && now - *start <= longestStride ? strides + 1 : 0;
        start = now;
        return strides >= static_cast<std::size_t>(quickStridesToRun);
    }
};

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
template <typename Replay>
void findPaceTime(const CalibrationPhases& phases, Settings settings, Calibration& calibration, Replay replay) {
    if (phases.jogging.empty()) {
        calibration.runKeyTime = notFound(CalibrationOutcome::jogSkipped);
        return;
    }
    settings.runKeyTime = longestPaceTime;
    if (replay(&CalibrationPhases::jogging, settings).strides < stridesOfAPace) {
        calibration.runKeyTime = notFound(CalibrationOutcome::fewJogSteps);
        return;
    }
    std::int32_t walkEnds = 0;
    std::int32_t jogBegins = 0;
    for (std::int32_t time = timeStep; time <= longestPaceTime; time += timeStep) {
        settings.runKeyTime = time;
        if (walkEnds == time - timeStep && runKeyShare(replay(&CalibrationPhases::walking, settings)) <= walkingShiftShare)
            walkEnds = time;
        if (jogBegins == 0) {
            const PhaseOutcome jog = replay(&CalibrationPhases::jogging, settings);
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
    StrideCount strides;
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
        if (!strides.countsAt(now)) continue;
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
        findPaceTime(phases, inForce, calibration,
                     [&phases](std::vector<TimedSwing> CalibrationPhases::*phase, const Settings& settings) {
                         return replayPhase(phases.*phase, settings);
                     });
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

namespace {

// The angle turned through forgets itself over this time, so that a gyroscope's drift and a walk
// that turns do not pile up in it.
constexpr double angleMemoryMilliseconds = 1000;
// Between two reports further apart than this (two pieces of a phase) the angle starts afresh.
constexpr std::uint32_t angleGap = 100;

double skewness(std::span<const double> values) {
    if (values.empty()) return 0;
    double mean = 0;
    for (double value : values) mean += value;
    mean /= static_cast<double>(values.size());
    double second = 0;
    double third = 0;
    for (double value : values) {
        const double d = value - mean;
        second += d * d;
        third += d * d * d;
    }
    second /= static_cast<double>(values.size());
    third /= static_cast<double>(values.size());
    return second > 0 ? third / std::pow(second, 1.5) : 0;
}

// 1: a forward swing reads positive; -1: negative; 0: neither shows.
int forwardShown(double angleSkew, double swingSkew) {
    if (angleSkew >= angleSkewShown) return 1;
    if (angleSkew <= -angleSkewShown) return -1;
    if (swingSkew >= swingSkewShown) return 1;
    if (swingSkew <= -swingSkewShown) return -1;
    return 0;
}

CalibratedValue invertFor(int forward, bool invertedNow) {
    if (forward == 0) return notFound(CalibrationOutcome::unclearSign);
    const std::int32_t keepIt = invertedNow ? 1 : 0;
    return foundValue(forward > 0 ? keepIt : 1 - keepIt);
}

std::vector<TimedSwing> flippedPhase(std::span<const TimedSwing> phase) {
    std::vector<TimedSwing> out(phase.begin(), phase.end());
    for (TimedSwing& sample : out) sample.legSwing = flippedSwing(sample.legSwing);
    return out;
}

}  // namespace

SwingSign findSwingSign(std::span<const TimedSwing> walking, bool invertedNow) {
    SwingSign sign;
    bool moved = false;
    for (const TimedSwing& sample : walking) moved = moved || std::abs(sample.legSwing) > restingSwing;
    if (!moved) {
        sign.invert = notFound(CalibrationOutcome::noSwing);
        return sign;
    }
    // Each report as the median of itself and its neighbours: the one-report jolt of a foot
    // striking the ground is no turn of the thigh. The walk's mean is a gyroscope's drift.
    std::vector<double> swings;
    swings.reserve(walking.size());
    for (std::size_t i = 0; i < walking.size(); ++i) {
        std::array<std::int32_t, 3> near{walking[i == 0 ? i : i - 1].legSwing, walking[i].legSwing,
                                         walking[i + 1 < walking.size() ? i + 1 : i].legSwing};
        std::sort(near.begin(), near.end());
        swings.push_back(near[1]);
    }
    double mean = 0;
    for (double swing : swings) mean += swing;
    mean /= static_cast<double>(swings.size());
    for (double& swing : swings) swing -= mean;
    std::vector<double> angles;
    angles.reserve(walking.size());
    double angle = 0;
    for (std::size_t i = 0; i < walking.size(); ++i) {
        const std::uint32_t dt = i == 0 ? 0 : walking[i].milliseconds - walking[i - 1].milliseconds;
        if (dt > angleGap) angle = 0;
        const double step = dt > angleGap ? 0 : static_cast<double>(dt);
        angle = angle * std::exp(-step / angleMemoryMilliseconds) + swings[i] * step / 1000.0;
        angles.push_back(angle);
    }
    sign.angleSkew = skewness(angles);
    sign.swingSkew = skewness(swings);
    sign.invert = invertFor(forwardShown(sign.angleSkew, sign.swingSkew), invertedNow);
    return sign;
}

CalibrationPhases flippedPhases(const CalibrationPhases& phases) {
    return {flippedPhase(phases.still), flippedPhase(phases.walking), flippedPhase(phases.jogging)};
}

namespace {

// The way the walk reads as recorded: 1 forward positive, -1 negative, 0 not found.
int forwardRead(const SwingSign& sign, bool invertedNow) {
    if (!sign.invert.found()) return 0;
    return (sign.invert.value != 0) == invertedNow ? 1 : -1;
}

LegCalibration calibrateSigned(const CalibrationPhases& phases, SwingSign sign, bool invertedNow,
                               const Settings& current) {
    LegCalibration leg;
    leg.sign = sign;
    leg.phases = forwardRead(sign, invertedNow) < 0 ? flippedPhases(phases) : phases;
    leg.calibration = calibrate(leg.phases, current);
    return leg;
}

}  // namespace

LegCalibration calibrateLeg(const CalibrationPhases& phases, bool invertedNow, const Settings& current) {
    return calibrateSigned(phases, findSwingSign(phases.walking, invertedNow), invertedNow, current);
}

double swingCorrelation(std::span<const TimedSwing> left, std::span<const TimedSwing> right) {
    double n = 0, sl = 0, sr = 0, sll = 0, srr = 0, slr = 0;
    std::size_t j = 0;
    for (const TimedSwing& sample : left) {
        while (j + 1 < right.size() &&
               std::llabs(static_cast<long long>(right[j + 1].milliseconds) - sample.milliseconds) <=
                   std::llabs(static_cast<long long>(right[j].milliseconds) - sample.milliseconds))
            ++j;
        if (j >= right.size() ||
            std::llabs(static_cast<long long>(right[j].milliseconds) - sample.milliseconds) > reportSpacing)
            continue;
        const double a = sample.legSwing;
        const double b = right[j].legSwing;
        n += 1;
        sl += a;
        sr += b;
        sll += a * a;
        srr += b * b;
        slr += a * b;
    }
    if (n < 2) return 0;
    const double varL = sll / n - (sl / n) * (sl / n);
    const double varR = srr / n - (sr / n) * (sr / n);
    if (varL <= 0 || varR <= 0) return 0;
    return (slr / n - (sl / n) * (sr / n)) / std::sqrt(varL * varR);
}

Settings signedSettings(const SwingSign& sign, JoyCon joyCon, const Settings& current) {
    Settings settings = current;
    if (!sign.invert.found()) return settings;
    (joyCon == JoyCon::left ? settings.invertLeftSwing : settings.invertRightSwing) = sign.invert.value;
    return settings;
}

namespace {

// Both legs' reports in the order of their times, the left's first at the same time, through both
// legs' rules; what each leg's detector did at each of its reports goes to `seen`.
PhaseOutcome replayPair(std::span<const TimedSwing> left, std::span<const TimedSwing> right, const Settings& settings,
                        std::array<std::vector<ReportSeen>, 2>* seen) {
    PhaseOutcome outcome;
    if (left.empty() && right.empty()) return outcome;
    if (seen != nullptr) {
        (*seen)[0].assign(left.size(), ReportSeen{});
        (*seen)[1].assign(right.size(), ReportSeen{});
    }
    TwoLegs legs(LegsWorn::both);
    const InputReport slHeld = reportOf(0, buttonSl);
    for (std::int32_t i = 0; i < holdReports; ++i)
        legs.processReport(Leg::left, slHeld, settings, ClockSource(unusedClock));
    std::uint32_t now = clockStart;
    auto clock = [&now] { return now; };
    const std::array<std::span<const TimedSwing>, 2> phases{left, right};
    std::array<std::size_t, 2> next{0, 0};
    std::array<StrideCount, 2> strides;
    std::optional<std::uint32_t> previous;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    for (;;) {
        std::size_t leg = 2;
        for (std::size_t l = 0; l < 2; ++l)
            if (next[l] < phases[l].size() &&
                (leg == 2 || phases[l][next[l]].milliseconds < phases[leg][next[leg]].milliseconds))
                leg = l;
        if (leg == 2) break;
        const TimedSwing& sample = phases[leg][next[leg]];
        if (!previous) first = sample.milliseconds;
        last = sample.milliseconds;
        if (previous && legs.keyHeld() && sample.milliseconds - *previous <= longestStride)
            outcome.keyDownMilliseconds += sample.milliseconds - *previous;
        previous = sample.milliseconds;
        now = clockStart + sample.milliseconds;
        const Leg which = leg == 0 ? Leg::left : Leg::right;
        bool lifted = false;
        for (const StepAction& action : legs.processReport(which, reportOf(sample.legSwing), settings, ClockSource(clock))) {
            if (action.kind == StepActionKind::keyPress) ++outcome.presses;
            if (action.kind == StepActionKind::event && action.event == DebugEvent::legUp) lifted = true;
        }
        if (seen != nullptr) (*seen)[leg][next[leg]] = ReportSeen{lifted, legs.keyHeld()};
        ++next[leg];
        if (!lifted) continue;
        ++outcome.lifts;
        // A lift counts in its leg's run key pace when it pressed the key or found it down.
        if (!legs.keyHeld() || !strides[leg].countsAt(now)) continue;
        ++outcome.strides;
        if (legs.detector(Leg::left).state().runKeyHeld != 0 || legs.detector(Leg::right).state().runKeyHeld != 0)
            ++outcome.runKeyStrides;
    }
    outcome.milliseconds = last - first;
    return outcome;
}

Settings pairSettings(const Settings& settings) {
    Settings pair = settings;
    pair.joyConMode = 2;
    pair.adaptiveDetection = chosenDetection;
    return pair;
}

}  // namespace

PhaseOutcome replayBothPhases(std::span<const TimedSwing> left, std::span<const TimedSwing> right,
                              const Settings& settings) {
    return replayPair(left, right, settings, nullptr);
}

CalibrationCheck checkBothLegs(const CalibrationPhases& left, const CalibrationPhases& right, const Settings& settings) {
    CalibrationCheck check;
    const Settings pair = pairSettings(settings);
    std::array<std::vector<ReportSeen>, 2> seen;
    check.walking = replayPair(left.walking, right.walking, pair, &seen);
    const std::array<const CalibrationPhases*, 2> legs{&left, &right};
    for (std::size_t leg = 0; leg < 2; ++leg) {
        const WalkSteps steps = walkSteps(phaseSwings(legs[leg]->walking, pair));
        check.steps += steps.swings.size();
        check.stepsCaught += stepsCaughtIn(legs[leg]->walking, steps.swings, seen[leg]);
    }
    check.still = replayPair(left.still, right.still, pair, nullptr);
    check.jogging = replayPair(left.jogging, right.jogging, pair, nullptr);
    return check;
}

PairCalibration calibrateBothLegs(const CalibrationPhases& left, const CalibrationPhases& right,
                                  const Settings& current) {
    PairCalibration pair;
    const bool leftInverted = current.invertLeftSwing != 0;
    const bool rightInverted = current.invertRightSwing != 0;
    SwingSign leftSign = findSwingSign(left.walking, leftInverted);
    SwingSign rightSign = findSwingSign(right.walking, rightInverted);
    pair.correlation = swingCorrelation(left.walking, right.walking);
    const int turn = pair.correlation <= alternationShown ? 1 : pair.correlation >= -alternationShown ? -1 : 0;
    if (turn != 0 && leftSign.invert.outcome != CalibrationOutcome::noSwing &&
        rightSign.invert.outcome != CalibrationOutcome::noSwing) {
        // Forward as the walks read as recorded, the left leg's, then the right's through the turn.
        int forward = forwardShown((leftSign.angleSkew + turn * rightSign.angleSkew) / 2,
                                   (leftSign.swingSkew + turn * rightSign.swingSkew) / 2);
        if (forward == 0) {
            const int l = forwardRead(leftSign, leftInverted);
            const int r = forwardRead(rightSign, rightInverted);
            if (l != 0 && r != 0) forward = l == turn * r ? l : 0;
            else forward = l != 0 ? l : turn * r;
        }
        leftSign.invert = invertFor(forward, leftInverted);
        rightSign.invert = invertFor(turn * forward, rightInverted);
    }
    pair.left = calibrateSigned(left, leftSign, leftInverted, current);
    pair.right = calibrateSigned(right, rightSign, rightInverted, current);
    const Calibration& l = pair.left.calibration;
    const Calibration& r = pair.right.calibration;
    Calibration& values = pair.values;
    values.stillPeak = std::max(l.stillPeak, r.stillPeak);
    values.typicalStep = std::min(l.typicalStep, r.typicalStep);
    values.medianStride = std::max(l.medianStride, r.medianStride);
    values.slowestStride = std::max(l.slowestStride, r.slowestStride);
    // The shared threshold: the lower leg's, standing above both legs' still phases.
    if (!l.legUpThreshold.found() || !r.legUpThreshold.found()) {
        values.legUpThreshold = l.legUpThreshold.found() ? r.legUpThreshold : l.legUpThreshold;
    } else {
        const std::int32_t threshold = std::min(l.legUpThreshold.value, r.legUpThreshold.value);
        const auto stillFloor = static_cast<std::int32_t>(std::lround(values.stillPeak * stillMargin));
        values.legUpThreshold = threshold > stillFloor ? foundValue(threshold) : notFound(CalibrationOutcome::notStill);
    }
    if (!l.prsKeyTime.found() || !r.prsKeyTime.found()) {
        values.prsKeyTime = l.prsKeyTime.found() ? r.prsKeyTime : l.prsKeyTime;
    } else {
        values.prsKeyTime = foundValue(std::max(l.prsKeyTime.value, r.prsKeyTime.value));
    }
    values.adaptiveDetection = values.legUpThreshold.found() || values.prsKeyTime.found()
                                   ? foundValue(chosenDetection)
                                   : notFound(values.prsKeyTime.outcome);
    Settings inForce = pairSettings(signedSettings(pair.right.sign, JoyCon::right,
                                                   signedSettings(pair.left.sign, JoyCon::left, current)));
    if (values.legUpThreshold.found()) inForce.legUpThreshold = values.legUpThreshold.value;
    if (values.prsKeyTime.found()) inForce.prsKeyTime = values.prsKeyTime.value;
    if (!values.legUpThreshold.found() && values.legUpThreshold.outcome == CalibrationOutcome::noSwing) {
        values.runKeyTime = notFound(left.jogging.empty() ? CalibrationOutcome::jogSkipped : CalibrationOutcome::noSwing);
        return pair;
    }
    const CalibrationPhases& leftRead = pair.left.phases;
    const CalibrationPhases& rightRead = pair.right.phases;
    CalibrationPhases joggedBoth = leftRead;
    if (rightRead.jogging.empty()) joggedBoth.jogging.clear();
    findPaceTime(joggedBoth, inForce, values,
                 [&leftRead, &rightRead](std::vector<TimedSwing> CalibrationPhases::*phase, const Settings& settings) {
                     return replayPair(leftRead.*phase, rightRead.*phase, settings, nullptr);
                 });
    return pair;
}
