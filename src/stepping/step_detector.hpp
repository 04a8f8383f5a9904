#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "controller/reports.hpp"
#include "events/debug_event.hpp"
#include "settings/settings.hpp"
#include "stepping/adaptive_lift.hpp"

// A source of the millisecond clock: each call gives the clock value of that moment, an
// unsigned 32-bit count that wraps. It refers to a callable that outlives it and never allocates.
class ClockSource {
public:
    explicit ClockSource(std::uint32_t (*read)()) : call_(&callPlain) { target_.plain = read; }

    template <class F>
        requires(!std::is_same_v<std::remove_cv_t<F>, ClockSource>)
    explicit ClockSource(F& read) : call_(&callObject<F>) {
        target_.object = &read;
    }

    std::uint32_t operator()() const { return call_(target_); }

private:
    // A plain function or an object to call; `call_` knows which member is the live one.
    union Target {
        std::uint32_t (*plain)();
        void* object;
    };

    static std::uint32_t callPlain(Target target) { return target.plain(); }
    template <class F>
    static std::uint32_t callObject(Target target) { return (*static_cast<F*>(target.object))(); }

    Target target_{};
    std::uint32_t (*call_)(Target);
};

// SL or SR held through this many consecutive reports acts on the last of them: SL toggles
// conversion once per hold, SR ends the program.
inline constexpr std::int32_t holdReports = 101;

// The detector's whole memory; every field starts at 0.
struct StepState {
    std::int32_t converting = 0;   // leg lifts press the step key
    std::int32_t legUp = 0;        // the leg counts as lifted
    std::int32_t keyHeld = 0;      // a press was asked for and no release yet
    std::uint32_t pressStart = 0;  // clock reading at the last lift (1 for a reading of 0); 0: no timer
    std::int32_t lampShown = 0;    // the lamp value last asked for
    std::int32_t slHoldCount = 0;  // consecutive reports with SL held, up to holdReports - 1
    std::int32_t slLatched = 0;    // conversion already toggled during this SL hold
    std::int32_t srHoldCount = 0;  // consecutive reports with SR held, up to holdReports - 1
    // The run key, with a runKeyTime above 0 only: it goes down once quickStridesToRun strides in
    // a row have each begun within runKeyTime of the one before, or at the first such stride when
    // its swing is a run's (below), and is only ever down while the step key is. A stride begins
    // at a lift at least shortestStride after the last stride began; a lift sooner than that is
    // the same stride (a swing that dipped and rose again).
    std::int32_t runKeyHeld = 0;   // a run key press was asked for and no release yet
    std::uint32_t strideStart = 0; // clock reading at the lift that began the last stride (1 for a
                                   // reading of 0) while it is at most runKeyTime old; 0: none
    std::int32_t quickStrides = 0; // quick strides in a row, up to quickStridesToRun
    // A quick stride's swing is a run's when it peaks over the wearer's walking swing by a margin
    // that the quicker stride needs less of (runSwing below), once walkSwingsToKnow strides have
    // taught that swing. The walking swing is learnt from the strides that turn out slower than
    // runKeyTime: the first sets it, each further one moves it a quarter of the way; it stays
    // learnt while the program runs.
    std::int32_t stridePeak = 0;   // highest legSwing since the lift that began the last stride,
                                   // while strideStart is kept
    std::int32_t walkSwing = 0;    // the wearer's walking swing: a stride's legSwing peak
    std::int32_t walkSwingsSeen = 0;  // slow strides learnt, up to walkSwingsToKnow
};

// No leg strides faster than this: a sprint's stride is about half a second.
inline constexpr std::int32_t shortestStride = 450;  // milliseconds
// The run key wants the quick pace held, not one quick stride, unless the swing shows a run.
inline constexpr std::int32_t quickStridesToRun = 2;
// A run's thigh swings further than a walk's, and its strides come quicker. A quick stride runs on
// its own when the peak of its swing, as a share of the wearer's walking swing, is at least
// runSwingPace times the stride's share of runKeyTime, and never under runSwingLeast: a stride
// of runKeyTime needs 1.4 walking swings, one of 0.8 x runKeyTime 1.12, and no stride less than
// 1.1 (a walk's own swings vary by about a tenth).
inline constexpr std::int32_t runSwingPaceTenths = 14;
inline constexpr std::int32_t runSwingLeastTenths = 11;
inline constexpr std::int32_t walkSwingsToKnow = 3;

enum class StepActionKind { event, keyPress, keyRelease, runKeyPress, runKeyRelease, lamp, stop };

struct StepAction {
    StepActionKind kind = StepActionKind::event;
    DebugEvent event = DebugEvent::legUp;  // for kind event
    std::int32_t value = 0;                // modeChange: new converting; lamp: lamp value
};

// The ordered actions of one report. In one report each of the two keys goes down at most once
// and up at most once (an event and a request each way), and a key let up before stop is one not
// let up by the step logic; with legUp, legDown, a modeChange event, a lamp and a stop that makes
// thirteen. Without a run key (runKeyTime 0) nine of them are ever used.
struct StepActions {
    static constexpr std::size_t keyActions = 2 * 2 * 2;  // two keys, down and up, event and request
    static constexpr std::size_t capacity = 2 + keyActions + 3;
    std::array<StepAction, capacity> items{};
    std::size_t count = 0;

    void append(StepAction action) {
        assert(count < capacity);
        items[count++] = action;
    }
    const StepAction* begin() const { return items.data(); }
    const StepAction* end() const { return items.data() + count; }
    std::size_t size() const { return count; }
    const StepAction& operator[](std::size_t i) const { return items[i]; }
};

const char* toString(StepActionKind kind);

// Turns leg movement and button holds into key, lamp, event and stop decisions.
// Pure logic: it reads nothing but the report, the settings and the clock it is given.
class StepDetector {
public:
    StepActions processReport(const InputReport& report, const Settings& settings, ClockSource clock);

    // The release test alone, for a moment at which no standard report has come: once more than
    // `prsKeyTime` has passed since the last lift, the keyUp event and keyRelease, and once more
    // than `runKeyTime` has, the run key's, as a report would give them. Conversion, the leg and
    // the SL and SR holds are left as they are.
    StepActions releaseIfExpired(const Settings& settings, ClockSource clock);

    // The actions that let the held keys up, the run key first (runKeyUp event, runKeyRelease,
    // keyUp event, keyRelease), or none when both are up; for a run that ends without a stop,
    // such as a controller that went away or a signal, and for Ctrl+Z.
    StepActions releaseHeldKey();

    // For a new connection to the controller after the last one was lost: conversion stays as
    // it was, the key up, the leg down, and the SL and SR holds begin anew; the lamp, which the
    // new connection's initialization put out, is asked for again when it was lit.
    StepActions resumeConnection();

    // With a second leg's detector beside this one: conversion as SL on the other controller left
    // it. The lamp follows at this detector's next report, and a key held with conversion off
    // comes up there, as after this detector's own SL.
    void followConversion(std::int32_t converting) { state_.converting = converting; }

    // With a second leg's detector beside this one (both legs worn): the lifts, events, pace, SL
    // and SR stay this detector's, found by the adaptive rules whatever adaptiveDetection says, but
    // the key goes down and up as the two legs' rules decide (two_leg_rules.hpp): a report only
    // keeps its adaptive step for them (pairedStep), pressForPair presses as a lift of this leg
    // does, and releaseHeldKey lets the key up. `keyHeld` tells the adaptive rules whether the
    // key is down for the game before each report.
    void pairWithOtherLeg() { paired_ = true; }
    void followPairKey(bool keyHeld) { pairKeyHeld_ = keyHeld; }
    const AdaptiveLiftStep& pairedStep() const { return pairedStep_; }
    StepActions pressForPair(const Settings& settings, std::uint32_t now);

    const StepState& state() const { return state_; }
    // The adaptive rules of adaptiveDetection 1, for the moving threshold and the learnt stride.
    const AdaptiveLift& adaptive() const { return adaptive_; }

private:
    void stepLogic(const InputReport& report, const Settings& settings, ClockSource clock, StepActions& actions);
    void slHold(const InputReport& report, StepActions& actions);
    void lamp(StepActions& actions);
    void srHold(const InputReport& report, StepActions& actions);
    void releaseTest(const Settings& settings, ClockSource clock, StepActions& actions);
    void paceTest(const Settings& settings, std::uint32_t now, StepActions& actions);
    void adaptiveStepLogic(const InputReport& report, const Settings& settings, std::uint32_t now,
                           StepActions& actions);
    void pairedStepLogic(const InputReport& report, const Settings& settings, std::uint32_t now,
                         StepActions& actions);
    void adaptiveReleaseTest(const Settings& settings, std::uint32_t now, bool reportNow, StepActions& actions);
    void pressAtLift(const Settings& settings, std::uint32_t now, StepActions& actions);
    void release(StepActions& actions);
    void paceRunKey(const Settings& settings, std::uint32_t now, StepActions& actions);
    void paceSwing(std::int32_t legSwing);
    void learnWalkSwing();
    bool runSwing(std::int32_t strideMs, std::int32_t runKeyTime) const;
    void releaseRunKey(StepActions& actions);

    StepState state_{};
    AdaptiveLift adaptive_{};
    bool paired_ = false;
    bool pairKeyHeld_ = false;
    AdaptiveLiftStep pairedStep_{};
};
