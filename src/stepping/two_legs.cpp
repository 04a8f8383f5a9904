#include "stepping/two_legs.hpp"

#include <algorithm>

namespace {

bool isKeyAction(const StepAction& action) {
    if (action.kind == StepActionKind::keyPress || action.kind == StepActionKind::keyRelease) return true;
    return action.kind == StepActionKind::event &&
           (action.event == DebugEvent::keyDown || action.event == DebugEvent::keyUp);
}

bool isRunKeyAction(const StepAction& action) {
    if (action.kind == StepActionKind::runKeyPress || action.kind == StepActionKind::runKeyRelease) return true;
    return action.kind == StepActionKind::event &&
           (action.event == DebugEvent::runKeyDown || action.event == DebugEvent::runKeyUp);
}

bool isLegEvent(const StepAction& action) {
    return action.kind == StepActionKind::event &&
           (action.event == DebugEvent::legUp || action.event == DebugEvent::legDown);
}

bool stops(const StepActions& actions) {
    for (const StepAction& action : actions)
        if (action.kind == StepActionKind::stop) return true;
    return false;
}

}  // namespace

TwoLegs::TwoLegs(LegsWorn worn) : worn_(worn) {
    if (worn_ != LegsWorn::both) return;
    for (StepDetector& detector : detectors_) detector.pairWithOtherLeg();
}

bool TwoLegs::wears(Leg leg) const {
    return worn_ == LegsWorn::both || (leg == Leg::left) == (worn_ == LegsWorn::left);
}

// The other leg's holds do not change within one leg's call: while the other leg holds a key,
// this leg's presses and releases of it change nothing for the game, and are left out with their
// events; otherwise the key is this leg's alone, and its actions go out as they are. A run key is
// only ever down with its leg's step key, so the game never sees Shift without the step key.
void TwoLegs::combine(Leg leg, const StepActions& own, StepActions& actions) {
    const StepState& otherState = detectors_[index(other(leg))].state();
    const bool keyElsewhere = otherState.keyHeld != 0;
    const bool runKeyElsewhere = otherState.runKeyHeld != 0;
    for (StepAction action : own) {
        if (keyElsewhere && isKeyAction(action)) continue;
        if (runKeyElsewhere && isRunKeyAction(action)) continue;
        if (worn_ == LegsWorn::both && isLegEvent(action)) action.value = legEventOf(leg);
        actions.append(action);
    }
}

// SL held on one controller switched conversion: the other leg follows.
void TwoLegs::shareConversion(Leg leg, const StepActions& own) {
    for (const StepAction& action : own)
        if (action.kind == StepActionKind::event && action.event == DebugEvent::modeChange)
            detectors_[index(other(leg))].followConversion(action.value);
}

StepActions TwoLegs::processReport(Leg leg, const InputReport& report, const Settings& settings, ClockSource clock) {
    StepDetector& detector = detectors_[index(leg)];
    if (worn_ != LegsWorn::both) {
        StepActions actions;
        combine(leg, detector.processReport(report, settings, clock), actions);
        return actions;
    }
    const std::uint32_t now = clock();
    auto reading = [now] { return now; };
    detector.followPairKey(keyHeld());
    const StepActions own = detector.processReport(report, settings, ClockSource(reading));
    shareConversion(leg, own);
    StepActions actions;
    combine(leg, own, actions);
    if (detector.state().converting != 0 && !stops(own)) pairRules(leg, report.legSwing, settings, now, actions);
    return actions;
}

// A lift that presses, or finds the key down, counts in its own leg's pace; the key comes up for
// both legs at once.
void TwoLegs::pairRules(Leg leg, std::int32_t legSwing, const Settings& settings, std::uint32_t now,
                        StepActions& actions) {
    const TwoLegRules::Press press =
        rules_.take(leg, legSwing, detectors_[index(leg)].pairedStep(), detectors_[index(leg)].adaptive(),
                    detectors_[index(other(leg))].adaptive(), settings.legUpThreshold, now, keyHeld());
    if (press.press) combine(press.leg, detectors_[index(press.leg)].pressForPair(settings, now), actions);
    pairRelease(true, settings, now, actions);
}

void TwoLegs::pairRelease(bool reportNow, const Settings& settings, std::uint32_t now, StepActions& actions) {
    if (!keyHeld()) return;
    if (!rules_.releaseDue(detectors_[0].adaptive(), detectors_[1].adaptive(), reportNow, settings.prsKeyTime, now))
        return;
    for (Leg leg : {Leg::left, Leg::right}) combine(leg, detectors_[index(leg)].releaseHeldKey(), actions);
}

StepActions TwoLegs::releaseIfExpired(const Settings& settings, ClockSource clock) {
    StepActions actions;
    if (worn_ != LegsWorn::both) {
        for (Leg leg : {Leg::left, Leg::right})
            if (wears(leg)) combine(leg, detectors_[index(leg)].releaseIfExpired(settings, clock), actions);
        return actions;
    }
    const std::uint32_t now = clock();
    auto reading = [now] { return now; };
    for (Leg leg : {Leg::left, Leg::right})
        combine(leg, detectors_[index(leg)].releaseIfExpired(settings, ClockSource(reading)), actions);
    pairRelease(false, settings, now, actions);
    return actions;
}

StepActions TwoLegs::releaseHeldKey() {
    StepActions actions;
    for (Leg leg : {Leg::left, Leg::right}) combine(leg, detectors_[index(leg)].releaseHeldKey(), actions);
    return actions;
}

StepActions TwoLegs::legLost(Leg leg) {
    sticks_[index(leg)].centre();
    rules_.forgetLeg(leg);
    StepActions actions;
    combine(leg, detectors_[index(leg)].releaseHeldKey(), actions);
    return actions;
}

StepActions TwoLegs::resumeConnection(Leg leg) {
    rules_.forgetLeg(leg);
    StepActions actions;
    combine(leg, detectors_[index(leg)].resumeConnection(), actions);
    return actions;
}

// Negative is forward: the leg that pushes furthest gives the axis.
std::int32_t TwoLegs::followStick(const Settings& settings, std::uint32_t now) {
    std::int32_t value = 0;
    for (Leg leg : {Leg::left, Leg::right})
        if (wears(leg))
            value = std::min(value, sticks_[index(leg)].follow(detectors_[index(leg)].state(), settings, now));
    return value;
}

void TwoLegs::centreStick() {
    for (PaceStick& stick : sticks_) stick.centre();
}
