#pragma once

// What a replay tells a player about the threshold: the peaks of the lifts, and a suggested
// legUpThreshold drawn from the leg swings of the recording, whatever the threshold was.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "controller/reports.hpp"
#include "replay/replay.hpp"
#include "stepping/step_detector.hpp"
#include "stepping/swings.hpp"

struct PeakSummary {
    std::size_t count = 0;  // 0: no peaks, and the other fields are 0
    std::int32_t minimum = 0;
    std::int32_t median = 0;  // of an even count, the mean of the two middle peaks, rounded down
    std::int32_t maximum = 0;
};

PeakSummary summarizePeaks(std::vector<std::int32_t> peaks);
std::vector<std::int32_t> liftPeaks(std::span<const Lift> lifts);

// Walking is rhythmic: the leg swings forward once a stride, and the strides of a walk are alike.
// At a threshold the swings above it lift; a lift begins a stride unless it comes less than
// shortestStride after the last stride began (the same stride). A stride's beginning lies in a
// rhythm when it is one of three beginnings in a row whose two strides are each at most
// longestStride long and alike: within steadyRhythm of each other, or one twice the other within
// doubleStrideTolerance (a weak step between them did not lift). Such a beginning is a step; every other
// one is another movement: a weight shift, sitting down, a turn.
inline constexpr double steadyRhythm = 1.5;
inline constexpr double doubleStrideTolerance = 0.125;
// A lift on another movement weighs more than a missed step: at rest the key goes down for
// prsKeyTime, while walking a step missed alone lets it up briefly at most.
inline constexpr std::int32_t otherMovementCost = 2;
// The thresholds weighed, in steps of this much.
inline constexpr std::int32_t thresholdStep = 50;

enum class SwingKind { none, step, other };

struct ThresholdCount {
    std::size_t steps = 0;         // swings told to be steps
    std::size_t others = 0;        // swings told to be other movements
    std::size_t stepsLifted = 0;   // of them, those that the threshold lifts on
    std::size_t othersLifted = 0;
};

struct ThresholdAdvice {
    bool found = false;            // false: no swings in a walking rhythm
    std::int32_t suggested = 0;    // the suggested legUpThreshold
    std::int32_t typicalStep = 0;  // the median peak of the swings in a rhythm
    std::int32_t floor = 0;        // swings at or below this are neither steps nor other movements
    std::int32_t lowest = 0;       // the thresholds of the best balance: lowest and highest
    std::int32_t highest = 0;
    std::vector<SwingKind> kinds;  // one per swing
    ThresholdCount atSuggested;
    ThresholdCount atCurrent;
};

// The steps and other movements of `kinds` (one per swing) that a threshold lifts on.
ThresholdCount countAtThreshold(std::span<const Swing> swings, std::span<const SwingKind> kinds, std::int32_t threshold);

// A typical step peaks at the median of the swings in a rhythm at the current threshold (or the
// highest lower one that finds any). The swings above half of it are told apart at that level:
// steps in a rhythm, and other movements. Each threshold from there to a typical step is weighed
// by the other movements it lifts on (otherMovementCost each) and the steps it misses right after
// a missed step of the same walk (one each: two in a row stop the walk, one alone at most lets
// the key up briefly); the
// suggestion lies three quarters of the way from the lowest to the highest threshold of the least
// weight, leaning away from the other movements.
ThresholdAdvice adviseThreshold(std::span<const Swing> swings, std::int32_t currentThreshold, std::uint32_t interval);

// What a replay tells a player of adaptiveDetection 0 about the detector: the run replayed with
// adaptiveDetection 1 at the same threshold, and its steps (the swings in a walking rhythm, as
// adviseThreshold tells them) counted as caught where the step key is down from the step's peak
// to the next swing's. adaptiveDetection 1 is suggested where it catches more of the steps, or
// as many with fewer presses; the threshold advice is then for it.
struct DetectorCount {
    std::size_t stepsCaught = 0;
    std::size_t presses = 0;
};

struct DetectorAdvice {
    bool suggested = false;  // adaptiveDetection 1 is suggested
    std::size_t steps = 0;   // 0: no walk in the run, or adaptiveDetection 1 already
    DetectorCount fixed;     // adaptiveDetection 0
    DetectorCount adaptive;  // adaptiveDetection 1
};

DetectorAdvice adviseDetector(std::span<const InputReport> reports, const Settings& settings, std::uint32_t interval,
                              std::span<const ControllerGap> gaps = {});

// The settings that the advice is for: adaptiveDetection 1 where it is suggested.
Settings advisedDetector(const DetectorAdvice& advice, const Settings& settings);

// The swings as the detector of `settings` can lift at them (liftableSwingsOf for
// adaptiveDetection 1), which the threshold advice is drawn from.
std::vector<Swing> detectorSwings(std::span<const InputReport> reports, const Settings& settings);

// What a replay tells a jogging player about runKeyTime: the time between consecutive lifts (a
// stride: the controller is on one leg), and, when the strides fall into two paces, a
// runKeyTime between them, which holds the run key at the quicker pace only.

// Two paces are told apart by their typical strides: the slower pace's median stride at least
// this much longer than the quicker pace's.
inline constexpr double paceGap = 1.2;
// A run's stride (one leg's, from lift to lift) is 0.5 to 0.75 s; a quicker pace whose typical
// stride is longer than this is a brisk walk beside a slow one, and no run.
inline constexpr std::uint32_t longestRunningStride = 800;
// A slower "pace" that is the quicker one with lifts missed (a weak step under the threshold) is
// no walk: such a pace is told by the swing in the middle of its strides, one that peaked above
// half the threshold without lifting. Half of the slow pace's strides or more with one in them
// is missed lifts.
inline constexpr double missedLiftShare = 0.5;

// Milliseconds from each stride's beginning to the next, in order, the pauses left out: a lift
// less than shortestStride after the stride began is part of it, as for the run key. A time
// without a controller between two lifts counts as part of their stride.
std::vector<std::uint32_t> strideTimes(std::span<const Lift> lifts, std::uint32_t interval,
                                       std::span<const ControllerGap> gaps = {});

// For each stride of strideTimes, in the same order: whether a swing that did not lift, though
// it peaked above half the threshold, lies in the stride's middle fifth (a lift that was missed,
// which halves the stride).
std::vector<bool> missedLifts(std::span<const Lift> lifts, std::span<const Swing> swings, std::int32_t threshold,
                              std::uint32_t interval, std::span<const ControllerGap> gaps = {});

struct StrideRange {
    std::size_t count = 0;
    std::uint32_t shortest = 0;
    std::uint32_t longest = 0;
};

struct PaceAdvice {
    bool found = false;           // false: the strides do not show two paces
    std::int32_t suggested = 0;   // the suggested runKeyTime
    StrideRange quick;            // when found: the strides of the quicker pace
    StrideRange slow;             // when found: the strides of the slower pace
    std::uint32_t quickTypical = 0;  // when found: the median stride of each pace
    std::uint32_t slowTypical = 0;
    std::size_t strides = 0;      // all strides, the pauses left out
    std::size_t quickRunning = 0; // quick strides that the current runKeyTime counts as quick
    std::size_t slowRunning = 0;  // slow strides that it counts as quick too
};

// The strides are sorted and split in two where the split tells them apart best (the largest
// variance between the two groups of log stride times), with at least stridesOfAPace strides on
// either side; the split shows two paces when the quicker median stride is a run's (at most
// longestRunningStride), the slower one is paceGap or more times it, and the slower strides are
// not missed lifts (`missed`, one per stride, or empty: none). The suggestion lies halfway between the
// quicker pace's 90th percentile stride and the slower pace's 10th (or their medians, should
// those two cross): the run key then holds at nearly every quick stride, and a walk's rare quick
// stride does not press it, since it takes quickStridesToRun in a row.
PaceAdvice advisePace(std::span<const std::uint32_t> strides, const std::vector<bool>& missed,
                      std::int32_t currentRunKeyTime);
