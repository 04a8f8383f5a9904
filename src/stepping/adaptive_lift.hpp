#pragma once

#include <array>
#include <cstdint>

// The lift and hold rules of adaptiveDetection 1: a detector that learns the wearer's own swings
// and stride as they walk. Pure logic like StepDetector, which owns one and carries out what it
// decides: it reads nothing but the legSwing, the settings' values and the clock reading it is given.
//
// A swing of the leg starts when legSwing rises over a fifth of legUpThreshold (the swing level).
// It is a lift (the leg counts as lifted) when it is brisk: it passes the moving threshold within
// briskRiseMs of leaving the swing level, and is still over the swing level at the next report
// (where the lift is taken: a spike of one report is the jolt of a foot striking the ground). Sitting down, standing up and squatting bend the thigh as
// far as a step does, but slowly, so they never pass this test. The moving threshold is half the
// median peak of the last lifts, never under half of legUpThreshold (the floor: standing still
// never teaches it to fire at noise) and never over legUpThreshold itself (the ceiling).
//
// A lift presses the key when one of these shows it to be a step of a walk:
// - it comes after a stance: the thigh swung back (extension, legSwing below 0) by stanceDegrees
//   in the time just before, as it does while it carries the body before each step of a walk;
// - it recurs at a stride's distance after the lift before it (a weak walker's rhythm);
// - it is strong and ballistic: over 1.25 x legUpThreshold within briskRiseMs, and back under 0.6 of
//   its peak within fallLongestMs of its start (a plop into a chair rises as fast but stays up);
// - a stance follows it: the thigh swings back by twice stanceDegrees within stanceAfterMs of the lift.
// A lone weight shift or a small step from standing does none of these and presses nothing.
//
// The key comes up when the steps stop: once the leg has been quiet (|legSwing| under a fifth of the
// median lift peak, within 0.15 to 0.3 x legUpThreshold; a fifth of legUpThreshold until a peak is
// known) for quietReleaseMs after the last lift has ended, and a part of the wearer's measured
// stride (1000 ms until one is measured) has passed since that lift; at the latest prsKeyTime after
// the last lift ended, and while no report comes during a lift, prsKeyTime after its last report.
// A press that comes after its lift (the stance after it) counts as that lift for both times. The
// part: 0.6 of a stride while the leg keeps moving between lifts, as in a walk, where a rest means
// a stop; 1.1 strides when the leg rested for quietReleaseMs between two lifts
// within the last restfulStrides strides, as between the knee raises of a walk in place (or the
// steps down a stair), where only an overdue raise means a stop. The first lift of a walk cannot
// tell yet and counts as in place, the case that a wrong guess would cut short.
struct AdaptiveLiftState {
    static constexpr std::size_t remembered = 8;  // lifts whose peaks and strides are remembered

    std::array<std::int32_t, remembered> peaks{};    // legSwing peaks of the last lifts, a ring
    std::int32_t peakCount = 0;                      // up to remembered
    std::int32_t peakNext = 0;                       // ring position of the next peak
    std::int32_t peakMedian = 0;                     // of the remembered peaks; 0: none yet
    std::array<std::int32_t, remembered> strides{};  // ms from lift to lift, a ring
    std::int32_t strideCount = 0;
    std::int32_t strideNext = 0;
    std::int32_t strideMedian = 0;                   // of the remembered strides; 0: none yet

    std::int32_t inSwing = 0;       // legSwing rose over the swing level and has not fallen under 1
    std::uint32_t swingStart = 0;   // clock reading at the swing's start
    std::int32_t swingPeak = 0;     // highest legSwing of this swing
    std::int32_t swingAbove = 0;    // the report before passed the moving threshold
    std::int32_t swingJudged = 0;   // the swing passed the moving threshold (a lift or too slow)
    std::int32_t swingLifted = 0;   // this swing is a lift: the leg counts as lifted
    std::int32_t swingPressed = 0;  // this lift has pressed the key or found it down
    std::int32_t swingStance = 0;   // a stance came just before the swing
    std::int32_t strongPending = 0; // the lift was strong and presses once it falls back in time
    std::int32_t stanceAfter = 0;   // the lift pressed nothing yet: the stance after it may
    std::int32_t stanceAfterArea = 0;  // legSwing x ms of extension since that lift

    std::uint32_t lastReport = 0;   // clock reading of the last report (1 for a reading of 0); 0: none
    std::int32_t extension = 0;     // legSwing x ms of recent extension, fading with stanceFadeMs

    std::uint32_t lastLift = 0;     // clock reading at the last lift (1 for a reading of 0); 0: none
    std::uint32_t liftEnded = 0;    // clock reading at which the last lift ended; 0: it has not
    std::uint32_t quietSince = 0;   // clock reading since which the leg is quiet after it; 0: not quiet
    std::uint32_t pressedAt = 0;    // clock reading at the last press, or lift with the key down
    std::int32_t restedSinceLift = 0;  // the leg was quiet for quietReleaseMs since the last lift
    std::int32_t restsInStride = 0;    // strides to go that count as in place: restfulStrides after
                                       // a stride with a rest, one less after each without
};

// What one report did in the adaptive rules; StepDetector turns it into events and key actions.
struct AdaptiveLiftStep {
    bool legUp = false;    // a lift starts: the leg counts as lifted
    bool press = false;    // the key goes down now (or stays down, when it already is)
    bool legDown = false;  // the lift ended: the leg is down
};

class AdaptiveLift {
public:
    // The swing rules for one report: `keyHeld` tells whether the step key is down before it.
    AdaptiveLiftStep take(std::int32_t legSwing, std::int32_t legUpThreshold, std::uint32_t now, bool keyHeld);

    // Whether the step key, down, should come up at `now`: at a report that take() has just
    // judged (`reportNow`), or at a moment without one, which only the prsKeyTime ceiling judges
    // (from the lift's end, or from the last report while the lift has not ended).
    bool releaseDue(bool reportNow, std::int32_t prsKeyTime, std::uint32_t now) const;

    // A new connection, or conversion switched off: the current swing and the timers are forgotten;
    // what was learnt of the wearer stays.
    void forgetSwing();

    // The moving threshold: legSwing above it, reached briskly, is a lift.
    std::int32_t threshold(std::int32_t legUpThreshold) const;
    // The median of the remembered strides in ms; 0 while none is known.
    std::int32_t stride() const;

    const AdaptiveLiftState& state() const { return state_; }

    static constexpr std::int32_t briskRiseMs = 250;      // swing start to the threshold, at most

    static constexpr std::int32_t strideShortestMs = 350;  // a lift sooner after the last one is the same swing
    static constexpr std::int32_t strideLongestMs = 2200;  // a lift later than this after the last one starts anew
    static constexpr std::int32_t liftLongestMs = 600;     // a lift ends by then even if legSwing stays above 0
    static constexpr std::int32_t quietReleaseMs = 200;
    static constexpr std::int32_t fallLongestMs = 400;      // a strong lift is back under 0.6 of its peak by then
    static constexpr std::int32_t stanceAfterMs = 900;      // the stance after a weak lift counts until then
    static constexpr std::int32_t stanceFadeMs = 600;       // the extension before a swing fades at this pace
    static constexpr std::int32_t unknownStrideMs = 1000;   // a walker's stride until one is measured
    static constexpr std::int32_t restfulStrides = 3;      // a rest in one of so many strides: in place
    // 8 degrees of thigh extension, in legSwing x ms (14.2842 legSwing per deg/s).
    static constexpr std::int32_t stanceDegrees = 114274;

private:
    void startSwing(std::int32_t legSwing, std::uint32_t now);
    void trackExtension(std::int32_t legSwing, std::uint32_t now);
    void trackQuiet(std::int32_t legSwing, std::int32_t legUpThreshold, std::uint32_t now);
    void pressAfter(std::int32_t legSwing, std::uint32_t now, bool keyHeld, AdaptiveLiftStep& step);
    void press(std::uint32_t now, AdaptiveLiftStep& step);
    std::int32_t quietLevel(std::int32_t legUpThreshold) const;
    void judgeSwing(std::int32_t legSwing, std::int32_t legUpThreshold, std::uint32_t now, bool keyHeld,
                    AdaptiveLiftStep& step);
    void endLift(std::uint32_t now);
    bool recurs(std::uint32_t now) const;

    AdaptiveLiftState state_{};
};
