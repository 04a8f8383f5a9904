#pragma once

// When the step key goes down and up with a Joy-Con on each thigh (joyConMode 2). Each leg finds
// its lifts with the adaptive rules (adaptive_lift.hpp), on its own reports; what the two thighs
// do together decides which lifts are steps:
//
// - In a step the legs alternate: while one thigh swings forward, the other carries the body and
//   swings back. A lift presses when the other thigh has extended by stepDegrees since this leg's
//   swing began (counting the other thigh's extension just before it, as it fades), and by at
//   least as much as this thigh has flexed in that time; or by twice stepDegrees whatever the
//   flexion. The other leg's reports come on their own clock: a lift waits up to answerMs for
//   them to show it.
// - Sitting down, standing up and shifting weight move both thighs forward together: with the key
//   up a lift presses nothing while the other thigh swings forward over half of legUpThreshold,
//   and a lift that waits stops waiting once it does.
// - With the key down every lift keeps it (and counts in its leg's run key pace: at a run both
//   thighs are forward at times).
// - The key comes up when both legs are quiet (|legSwing| under a fifth of that leg's median lift
//   peak, within 0.15 to 0.5 x legUpThreshold; a fifth of legUpThreshold until a peak is known)
//   for quietMs and the next step is overdue: 1.2 half strides since the last lift of either leg
//   (a half stride is half the longer of the legs' measured strides, 500 ms until one is known).
//   Walking in place needs no more: while one leg rests between its raises the other one raises.
//   At the latest the key comes up prsKeyTime after the last lift ended.
// - A leg whose controller has sent nothing for absentMs (dropped out, or not there yet) does not
//   count: the other leg's lifts press as the adaptive rules of one leg press them, and the
//   release waits for that leg alone.
//
// Pure logic: it reads nothing but each leg's legSwing, its adaptive rules' step and state, the
// threshold and the clock reading it is given; its state is fixed in size. No rule needs the two
// legs' reports to come together.

#include <array>
#include <cstdint>

#include "stepping/adaptive_lift.hpp"

enum class Leg { left, right };

constexpr const char* toString(Leg leg) { return leg == Leg::left ? "left" : "right"; }

class TwoLegRules {
public:
    // One report of `leg`, after its adaptive rules took it (`step`, `mine`); `other` is the other
    // leg's adaptive rules as its last report left them. `keyHeld`: the key is down for the game.
    // Gives whether a lift presses now, and whose: this leg's, or the other leg's waiting lift.
    struct Press {
        bool press = false;
        Leg leg = Leg::left;
    };
    Press take(Leg leg, std::int32_t legSwing, const AdaptiveLiftStep& step, const AdaptiveLift& mine,
               const AdaptiveLift& other, std::int32_t legUpThreshold, std::uint32_t now, bool keyHeld);

    // Whether the key, down, should come up at `now`: at a report just taken (`reportNow`), or at a
    // moment without one, which only the prsKeyTime ceiling judges.
    bool releaseDue(const AdaptiveLift& left, const AdaptiveLift& right, bool reportNow, std::int32_t prsKeyTime,
                    std::uint32_t now) const;

    // The leg's controller went away, or is there again: what its last swing left is forgotten.
    void forgetLeg(Leg leg);

    // 6 degrees of thigh movement, in legSwing x ms (14.2842 legSwing per deg/s).
    static constexpr std::int32_t stepDegrees = 85705;
    static constexpr std::int32_t answerMs = 300;
    static constexpr std::int32_t quietMs = 100;
    static constexpr std::int32_t absentMs = 100;
    static constexpr std::int32_t overdueTenths = 12;  // of a half stride since the last lift

private:
    struct LegState {
        std::uint32_t lastReport = 0;  // clock reading of the leg's last report (1 for 0); 0: none
        std::int32_t lastSwing = 0;
        std::int32_t inSwing = 0;      // the adaptive rules' swing, as at the last report
        std::int32_t extended = 0;     // the other thigh's extension since this swing began, legSwing x ms
        std::int32_t flexed = 0;       // this thigh's flexion since then
        std::int32_t waiting = 0;      // a lift that pressed nothing waits for the other leg's extension
        std::uint32_t liftAt = 0;      // clock reading at that lift
        std::uint32_t quietSince = 0;  // clock reading since which the leg is quiet; 0: not quiet
    };
    static constexpr std::size_t index(Leg leg) { return leg == Leg::left ? 0 : 1; }
    bool present(const LegState& leg, std::uint32_t now) const;
    bool alternates(const LegState& leg) const;

    std::array<LegState, 2> legs_{};
    std::uint32_t lastLift_ = 0;  // clock reading at the last lift of either leg; 0: none
};
