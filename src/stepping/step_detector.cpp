#include "stepping/step_detector.hpp"

#include <algorithm>

#include "stepping/clock_readings.hpp"

namespace {

StepAction eventAction(DebugEvent event, std::int32_t value = 0) {
    return StepAction{StepActionKind::event, event, value};
}

StepAction plainAction(StepActionKind kind, std::int32_t value = 0) {
    return StepAction{kind, DebugEvent::legUp, value};
}

}  // namespace

const char* toString(StepActionKind kind) {
    switch (kind) {
        case StepActionKind::event: return "event";
        case StepActionKind::keyPress: return "keyPress";
        case StepActionKind::keyRelease: return "keyRelease";
        case StepActionKind::runKeyPress: return "runKeyPress";
        case StepActionKind::runKeyRelease: return "runKeyRelease";
        case StepActionKind::lamp: return "lamp";
        case StepActionKind::stop: return "stop";
    }
    return "unknown";
}

StepActions StepDetector::processReport(const InputReport& report, const Settings& settings, ClockSource clock) {
    StepActions actions;
    stepLogic(report, settings, clock, actions);
    slHold(report, actions);
    lamp(actions);
    srHold(report, actions);
    return actions;
}

StepActions StepDetector::releaseIfExpired(const Settings& settings, ClockSource clock) {
    StepActions actions;
    if (paired_) {
        paceTest(settings, clock(), actions);
    } else if (settings.adaptiveDetection == 1) {
        adaptiveReleaseTest(settings, clock(), false, actions);
    } else {
        releaseTest(settings, clock, actions);
    }
    return actions;
}

StepActions StepDetector::releaseHeldKey() {
    StepActions actions;
    if (state_.keyHeld != 0) release(actions);
    return actions;
}

namespace {

bool runKeyOn(const Settings& settings) { return settings.runKeyTime > 0; }

bool adaptiveOn(const Settings& settings) { return settings.adaptiveDetection == 1; }

}  // namespace

StepActions StepDetector::resumeConnection() {
    StepActions actions = releaseHeldKey();
    state_.legUp = 0;
    state_.slHoldCount = 0;
    state_.slLatched = 0;
    state_.srHoldCount = 0;
    state_.strideStart = 0;  // a new connection's first lift starts the pace anew
    state_.quickStrides = 0;
    adaptive_.forgetSwing();
    if (state_.lampShown != 0) actions.append(plainAction(StepActionKind::lamp, state_.lampShown));
    return actions;
}

// Whenever the step key comes up, a run key that is down comes up first: no Shift is left
// behind without the step key that it modifies.
void StepDetector::release(StepActions& actions) {
    if (state_.runKeyHeld != 0) releaseRunKey(actions);
    actions.append(eventAction(DebugEvent::keyUp));
    actions.append(plainAction(StepActionKind::keyRelease));
    state_.keyHeld = 0;
    state_.pressStart = 0;
}

void StepDetector::releaseRunKey(StepActions& actions) {
    actions.append(eventAction(DebugEvent::runKeyUp));
    actions.append(plainAction(StepActionKind::runKeyRelease));
    state_.runKeyHeld = 0;
}

// The pace of a jog: strides that each begin within runKeyTime of the one before, twice in a row,
// or once when that stride's swing is a run's. The run key goes down after the step key's own
// press, so the game sees the step key first and the run key on top of it (runKeyTime 750):
//   lift at t        a stride begins, strideStart = t (no earlier stride: not quick)
//   lift at t+200    200 < 450 (shortestStride): the same stride, nothing changes
//   lift at t+650    650 <= 750: a quick stride (1), strideStart = t+650; with a known walking
//                    swing of 3000 and this stride's peak 3640 (1.4 x 650 / 750 of it) or more,
//                    the run key goes down here
//   lift at t+1300   650 <= 750: the second quick stride in a row, the run key goes down
//   report at t+2051 751 > 750 since the last stride began: the run key comes up, the pace anew,
//                    and that stride's peak is learnt into the walking swing, as every stride's
//                    slower than runKeyTime is
void StepDetector::paceRunKey(const Settings& settings, std::uint32_t now, StepActions& actions) {
    if (!runKeyOn(settings)) return;
    const bool anyStride = state_.strideStart != 0;
    const std::int32_t stride = anyStride ? elapsedSince(state_.strideStart, now) : 0;
    if (anyStride && stride < shortestStride) return;
    const bool quick = anyStride && stride <= settings.runKeyTime;
    if (anyStride && !quick) learnWalkSwing();  // a slow stride whose end no report saw expire
    state_.quickStrides = quick ? std::min(state_.quickStrides + 1, quickStridesToRun) : 0;
    const bool run = state_.quickStrides == quickStridesToRun || (quick && runSwing(stride, settings.runKeyTime));
    state_.strideStart = keptReading(now);
    state_.stridePeak = 0;
    if (!run || state_.runKeyHeld != 0) return;
    actions.append(plainAction(StepActionKind::runKeyPress));
    state_.runKeyHeld = 1;
    actions.append(eventAction(DebugEvent::runKeyDown));
}

// Every report while a stride's pace is kept: the stride's swing peak. Without a run key
// strideStart stays 0 and nothing changes.
void StepDetector::paceSwing(std::int32_t legSwing) {
    if (state_.strideStart != 0) state_.stridePeak = std::max(state_.stridePeak, legSwing);
}

// A stride slower than runKeyTime (or the last before a pause) swung as the wearer walks.
void StepDetector::learnWalkSwing() {
    const std::int32_t peak = state_.stridePeak;
    state_.walkSwing = state_.walkSwingsSeen == 0 ? peak : state_.walkSwing + (peak - state_.walkSwing) / 4;
    state_.walkSwingsSeen = std::min(state_.walkSwingsSeen + 1, walkSwingsToKnow);
}

// peak / walkSwing >= runSwingPace x stride / runKeyTime, and >= runSwingLeast, in integers.
bool StepDetector::runSwing(std::int32_t strideMs, std::int32_t runKeyTime) const {
    if (state_.walkSwingsSeen < walkSwingsToKnow || state_.walkSwing <= 0) return false;
    const std::int64_t peak = state_.stridePeak;
    const std::int64_t walk = state_.walkSwing;
    return peak * 10 * runKeyTime >= walk * runSwingPaceTenths * strideMs && peak * 10 >= walk * runSwingLeastTenths;
}

// Runs with the conversion state at the start of the report: a toggle in the SL stage
// takes effect with the next report.
void StepDetector::stepLogic(const InputReport& report, const Settings& settings, ClockSource clock,
                             StepActions& actions) {
    pairedStep_ = AdaptiveLiftStep{};
    if (state_.converting == 0) {
        state_.legUp = 0;
        state_.pressStart = 0;
        state_.strideStart = 0;  // the pace starts anew when conversion is on again
        state_.quickStrides = 0;
        adaptive_.forgetSwing();
        if (state_.keyHeld != 0) release(actions);
        return;
    }
    if (paired_) {
        pairedStepLogic(report, settings, clock(), actions);
        return;
    }
    if (adaptiveOn(settings)) {
        adaptiveStepLogic(report, settings, clock(), actions);
        return;
    }
    const std::int32_t legSwing = report.legSwing;
    if (legSwing > settings.legUpThreshold && state_.legUp == 0) {
        actions.append(eventAction(DebugEvent::legUp));
        state_.legUp = 1;
        // The release timer, in clock readings (prsKeyTime 500):
        //   lift at t        pressStart = t, the key goes down
        //   lift at t+300    pressStart = t+300: every lift restarts the timer, key down or not
        //   report at t+801  elapsed 501 > 500: the key goes up, pressStart = 0 (no timer)
        // 0 is kept for "no timer", so a lift read at 0 starts it at 1 and releases 1 ms later.
        pressAtLift(settings, clock(), actions);
    }
    if (legSwing < 1 && state_.legUp == 1) {
        actions.append(eventAction(DebugEvent::legDown));
        state_.legUp = 0;
    }
    paceSwing(legSwing);
    releaseTest(settings, clock, actions);
}

// A lift that presses: the release timer starts anew, the key goes down unless it is down, and the
// run key's pace counts the lift.
void StepDetector::pressAtLift(const Settings& settings, std::uint32_t now, StepActions& actions) {
    state_.pressStart = keptReading(now);
    if (state_.keyHeld == 0) {
        actions.append(plainAction(StepActionKind::keyPress));
        state_.keyHeld = 1;
        actions.append(eventAction(DebugEvent::keyDown));
    }
    paceRunKey(settings, now, actions);
}

// The key comes up once more than prsKeyTime has passed since the last lift, whatever the leg
// does, and the run key once more than runKeyTime has; the same test runs with every report and
// at every poll step without one. One clock reading serves both.
void StepDetector::releaseTest(const Settings& settings, ClockSource clock, StepActions& actions) {
    const bool paceTimer = runKeyOn(settings) && state_.strideStart != 0;
    if (state_.pressStart == 0 && !paceTimer) return;
    const std::uint32_t now = clock();
    paceTest(settings, now, actions);
    if (state_.pressStart != 0 && elapsedSince(state_.pressStart, now) > settings.prsKeyTime) release(actions);
}

void StepDetector::paceTest(const Settings& settings, std::uint32_t now, StepActions& actions) {
    const bool paceTimer = runKeyOn(settings) && state_.strideStart != 0;
    if (paceTimer && elapsedSince(state_.strideStart, now) > settings.runKeyTime) {
        if (state_.runKeyHeld != 0) releaseRunKey(actions);
        learnWalkSwing();
        state_.strideStart = 0;
        state_.quickStrides = 0;
    }
}

// adaptiveDetection 1: the lifts and the key's release are the adaptive rules' (adaptive_lift.hpp);
// the events, the key and run key actions and their order are the template's. The clock is read
// once per report.
void StepDetector::adaptiveStepLogic(const InputReport& report, const Settings& settings, std::uint32_t now,
                                     StepActions& actions) {
    const std::int32_t legSwing = report.legSwing;
    const AdaptiveLiftStep step = adaptive_.take(legSwing, settings.legUpThreshold, now, state_.keyHeld != 0);
    if (step.legUp) {
        actions.append(eventAction(DebugEvent::legUp));
        state_.legUp = 1;
    }
    if (step.press) pressAtLift(settings, now, actions);
    if (step.legDown) {
        actions.append(eventAction(DebugEvent::legDown));
        state_.legUp = 0;
    }
    paceSwing(legSwing);
    adaptiveReleaseTest(settings, now, true, actions);
}

void StepDetector::pairedStepLogic(const InputReport& report, const Settings& settings, std::uint32_t now,
                                   StepActions& actions) {
    const std::int32_t legSwing = report.legSwing;
    pairedStep_ = adaptive_.take(legSwing, settings.legUpThreshold, now, pairKeyHeld_);
    if (pairedStep_.legUp) {
        actions.append(eventAction(DebugEvent::legUp));
        state_.legUp = 1;
    }
    if (pairedStep_.legDown) {
        actions.append(eventAction(DebugEvent::legDown));
        state_.legUp = 0;
    }
    paceSwing(legSwing);
    paceTest(settings, now, actions);
}

StepActions StepDetector::pressForPair(const Settings& settings, std::uint32_t now) {
    StepActions actions;
    if (state_.converting != 0) pressAtLift(settings, now, actions);
    return actions;
}

void StepDetector::adaptiveReleaseTest(const Settings& settings, std::uint32_t now, bool reportNow,
                                       StepActions& actions) {
    paceTest(settings, now, actions);
    if (state_.keyHeld == 0) return;
    if (adaptive_.releaseDue(reportNow, settings.prsKeyTime, now)) release(actions);
}

void StepDetector::slHold(const InputReport& report, StepActions& actions) {
    if ((report.buttons & buttonSl) == 0) {
        state_.slLatched = 0;
        state_.slHoldCount = 0;
        return;
    }
    if (state_.slHoldCount < holdReports - 1) {
        ++state_.slHoldCount;
    } else if (state_.slLatched == 0) {
        state_.slLatched = 1;
        state_.converting = 1 - state_.converting;
        actions.append(eventAction(DebugEvent::modeChange, state_.converting));
    }
}

void StepDetector::lamp(StepActions& actions) {
    if (state_.lampShown == state_.converting) return;
    actions.append(plainAction(StepActionKind::lamp, state_.converting));
    state_.lampShown = state_.converting;
}

// A run never ends with the step key down in the game: a held key is let up before stop.
void StepDetector::srHold(const InputReport& report, StepActions& actions) {
    if ((report.buttons & buttonSr) == 0) {
        state_.srHoldCount = 0;
        return;
    }
    if (state_.srHoldCount < holdReports - 1) {
        ++state_.srHoldCount;
        return;
    }
    if (state_.keyHeld != 0) release(actions);
    actions.append(plainAction(StepActionKind::stop));
}
