#include "stepping/step_detector.hpp"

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
    releaseTest(settings, clock, actions);
    return actions;
}

StepActions StepDetector::releaseHeldKey() {
    StepActions actions;
    if (state_.keyHeld != 0) release(actions);
    return actions;
}

void StepDetector::release(StepActions& actions) {
    actions.append(eventAction(DebugEvent::keyUp));
    actions.append(plainAction(StepActionKind::keyRelease));
    state_.keyHeld = 0;
    state_.pressStart = 0;
}

// Runs with the conversion state at the start of the report: a toggle in the SL stage
// takes effect with the next report.
void StepDetector::stepLogic(const InputReport& report, const Settings& settings, ClockSource clock,
                             StepActions& actions) {
    if (state_.converting == 0) {
        state_.legUp = 0;
        state_.pressStart = 0;
        if (state_.keyHeld != 0) release(actions);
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
        const std::uint32_t now = clock();
        state_.pressStart = now != 0 ? now : 1;
        if (state_.keyHeld == 0) {
            actions.append(plainAction(StepActionKind::keyPress));
            state_.keyHeld = 1;
            actions.append(eventAction(DebugEvent::keyDown));
        }
    }
    if (legSwing < 1 && state_.legUp == 1) {
        actions.append(eventAction(DebugEvent::legDown));
        state_.legUp = 0;
    }
    releaseTest(settings, clock, actions);
}

// The key comes up once more than prsKeyTime has passed since the last lift, whatever the leg
// does; the same test runs with every report and at every poll step without one.
void StepDetector::releaseTest(const Settings& settings, ClockSource clock, StepActions& actions) {
    if (state_.pressStart == 0) return;
    // Elapsed time modulo 2^32, read as signed: a wrap of the clock between the lift and
    // now still gives the true small difference.
    const auto elapsed = static_cast<std::int32_t>(clock() - state_.pressStart);
    if (elapsed > settings.prsKeyTime) release(actions);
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
