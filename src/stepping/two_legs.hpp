#pragma once

// The legs the player wears a Joy-Con on, and the one step key, run key and stick that they give
// together. Each leg has a step detector of its own, fed its own controller's reports: its lifts,
// its run key pace and its SL and SR holds counted on that controller's reports alone. With one
// leg worn the key is that leg's detector's. With both, the detectors find each leg's lifts (the
// adaptive rules, whatever adaptiveDetection says) and the two legs' rules (two_leg_rules.hpp)
// decide which of them press and when the key comes up; a lift that presses, or that finds the
// key down, counts in its own leg's run key pace, and the run key is down while either leg's pace
// says run. The stick is pushed as far as the leg that pushes it furthest. Conversion is one for
// both: SL held on either controller switches it, SR held on either ends the run.
//
// Pure logic: it reads nothing but the reports, the settings and the clock it is given (once per
// call); its state is fixed in size. With one leg worn it gives exactly what that leg's detector gives.
//
// Every lamp action of a call belongs to the leg that the call names: it is to be shown on that
// leg's controller. With both legs worn, each leg event carries its leg as its value (legEventOf).

#include <array>
#include <cstdint>

#include "controller/reports.hpp"
#include "settings/settings.hpp"
#include "stepping/pace_stick.hpp"
#include "stepping/step_detector.hpp"
#include "stepping/two_leg_rules.hpp"

// Which legs wear a controller.
enum class LegsWorn { left, right, both };

// The value that a leg event (legUp, legDown) carries with both legs worn: 1 the left leg's,
// 2 the right leg's; with one leg worn it carries 0, as it always has.
constexpr std::int32_t legEventOf(Leg leg) { return leg == Leg::left ? 1 : 2; }

class TwoLegs {
public:
    explicit TwoLegs(LegsWorn worn = LegsWorn::left);

    // One standard report of the leg's controller.
    StepActions processReport(Leg leg, const InputReport& report, const Settings& settings, ClockSource clock);
    // The release test of every leg worn, at a moment without a report.
    StepActions releaseIfExpired(const Settings& settings, ClockSource clock);
    // Every held key up: an end, Ctrl+Z, the last controller lost.
    StepActions releaseHeldKey();
    // The leg's controller went away while the other one goes on: what the leg held is let go.
    StepActions legLost(Leg leg);
    // The leg's controller is there again: its detector resumes (StepDetector::resumeConnection).
    StepActions resumeConnection(Leg leg);

    // The stick (gamepadMode 1) after the legs' states at `now`, and back at the centre at once.
    std::int32_t followStick(const Settings& settings, std::uint32_t now);
    void centreStick();

    bool wears(Leg leg) const;
    LegsWorn worn() const { return worn_; }
    const StepDetector& detector(Leg leg) const { return detectors_[index(leg)]; }
    // Whether the step key is down for the game.
    bool keyHeld() const { return held(Leg::left) || held(Leg::right); }

private:
    static constexpr std::size_t index(Leg leg) { return leg == Leg::left ? 0 : 1; }
    static constexpr Leg other(Leg leg) { return leg == Leg::left ? Leg::right : Leg::left; }
    bool held(Leg leg) const { return detectors_[index(leg)].state().keyHeld != 0; }
    // The leg's own actions, with what does not change the keys for the game left out.
    void combine(Leg leg, const StepActions& own, StepActions& actions);
    void shareConversion(Leg leg, const StepActions& own);
    // Both legs worn: the two legs' rules after a report of `leg`, or at a moment without one.
    void pairRules(Leg leg, std::int32_t legSwing, const Settings& settings, std::uint32_t now, StepActions& actions);
    void pairRelease(bool reportNow, const Settings& settings, std::uint32_t now, StepActions& actions);

    LegsWorn worn_;
    std::array<StepDetector, 2> detectors_{};
    std::array<PaceStick, 2> sticks_{};
    TwoLegRules rules_{};
};
