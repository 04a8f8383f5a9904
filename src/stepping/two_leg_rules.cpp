#include "stepping/two_leg_rules.hpp"

#include <algorithm>

#include "stepping/clock_readings.hpp"

namespace {

constexpr std::int32_t areaLimit = 1000000000;

std::int32_t quietLevel(const AdaptiveLift& leg, std::int32_t legUpThreshold) {
    const std::int32_t peak = leg.state().peakMedian;
    if (peak == 0) return legUpThreshold / 5;
    return std::clamp(peak / 5, legUpThreshold * 3 / 20, legUpThreshold / 2);
}

bool forward(std::int32_t legSwing, std::int32_t legUpThreshold) { return legSwing * 2 > legUpThreshold; }

}  // namespace

bool TwoLegRules::present(const LegState& leg, std::uint32_t now) const {
    return leg.lastReport != 0 && elapsedSince(leg.lastReport, now) <= absentMs;
}

bool TwoLegRules::alternates(const LegState& leg) const {
    return leg.extended >= 2 * stepDegrees || (leg.extended >= stepDegrees && leg.extended >= leg.flexed);
}

TwoLegRules::Press TwoLegRules::take(Leg leg, std::int32_t legSwing, const AdaptiveLiftStep& step,
                                     const AdaptiveLift& mine, const AdaptiveLift& other,
                                     std::int32_t legUpThreshold, std::uint32_t now, bool keyHeld) {
    LegState& me = legs_[index(leg)];
    LegState& them = legs_[index(leg == Leg::left ? Leg::right : Leg::left)];
    const std::int32_t dt = me.lastReport == 0 ? 0 : std::clamp(elapsedSince(me.lastReport, now), 0, absentMs);
    Press press;
    // This thigh's extension counts for the other leg's swing; its forward swing ends the other's wait.
    if (them.inSwing != 0 && legSwing < 0) them.extended = std::min(them.extended + -legSwing * dt, areaLimit);
    if (them.waiting != 0) {
        if (elapsedSince(them.liftAt, now) > answerMs || forward(legSwing, legUpThreshold)) {
            them.waiting = 0;
        } else if (alternates(them)) {
            them.waiting = 0;
            press = Press{true, leg == Leg::left ? Leg::right : Leg::left};
        }
    }
    const bool otherHere = present(them, now);
    const std::int32_t inSwing = mine.state().inSwing;
    if (inSwing != 0 && me.inSwing == 0) {
        me.extended = other.state().extension;
        me.flexed = 0;
    }
    if (inSwing != 0 && legSwing > 0) me.flexed = std::min(me.flexed + legSwing * dt, areaLimit);
    me.inSwing = inSwing;
    me.lastSwing = legSwing;
    const std::int32_t magnitude = legSwing < 0 ? -legSwing : legSwing;
    if (magnitude >= quietLevel(mine, legUpThreshold)) me.quietSince = 0;
    else if (me.quietSince == 0) me.quietSince = keptReading(now);
    me.lastReport = keptReading(now);
    if (step.legUp) {
        lastLift_ = keptReading(now);
        me.waiting = 0;
    }
    if (!otherHere) {
        if (step.press) press = Press{true, leg};
        return press;
    }
    if (!step.legUp) return press;
    if (keyHeld) return Press{true, leg};
    if (forward(them.lastSwing, legUpThreshold)) return press;  // both thighs forward
    if (alternates(me)) return Press{true, leg};
    me.waiting = 1;
    me.liftAt = keptReading(now);
    return press;
}

bool TwoLegRules::releaseDue(const AdaptiveLift& left, const AdaptiveLift& right, bool reportNow,
                             std::int32_t prsKeyTime, std::uint32_t now) const {
    if (left.releaseDue(false, prsKeyTime, now) && right.releaseDue(false, prsKeyTime, now)) return true;
    if (!reportNow || lastLift_ == 0) return lastLift_ == 0;
    for (const AdaptiveLift* leg : {&left, &right})
        if (leg->state().liftEnded == 0 && leg->state().lastLift == lastLift_) return false;
    for (const LegState& leg : legs_)
        if (present(leg, now) && (leg.quietSince == 0 || elapsedSince(leg.quietSince, now) < quietMs)) return false;
    const std::int32_t stride = std::max(left.stride(), right.stride());
    const std::int32_t half = (stride != 0 ? stride : AdaptiveLift::unknownStrideMs) / 2;
    return elapsedSince(lastLift_, now) * 10 >= half * overdueTenths;
}

void TwoLegRules::forgetLeg(Leg leg) { legs_[index(leg)] = LegState{}; }
