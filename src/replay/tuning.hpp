#pragma once

// What a replay tells a player about the threshold: the peaks of the lifts, and a suggested
// legUpThreshold drawn from the leg swings of the recording, whatever the threshold was.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "controller/reports.hpp"
#include "replay/replay.hpp"

// legSwing peaks below this are a leg at rest, sway or sensor noise, never a step. A quarter
// of the template's threshold, and far below the peak of a lift in walking.
inline constexpr std::int32_t restingSwing = 500;

struct PeakSummary {
    std::size_t count = 0;  // 0: no peaks, and the other fields are 0
    std::int32_t minimum = 0;
    std::int32_t median = 0;  // of an even count, the mean of the two middle peaks, rounded down
    std::int32_t maximum = 0;
};

PeakSummary summarizePeaks(std::vector<std::int32_t> peaks);
std::vector<std::int32_t> liftPeaks(std::span<const Lift> lifts);

// The peak of each leg swing: each stretch of reports with legSwing of 1 or more, which is how
// long the detector keeps a lifted leg up (it lowers the leg at 0 or below). With a threshold
// of 0 or more the detector lifts once in each swing whose peak is above the threshold.
std::vector<std::int32_t> swingPeaks(std::span<const InputReport> reports);

enum class AdviceRule {
    halfTypical,    // half the typical step's peak
    belowWeakest,   // 80% of the weakest step's peak, which is lower
    between,        // halfway between the strongest other movement and the weakest step
};

struct ThresholdAdvice {
    bool found = false;            // false: no swing peaked above restingSwing
    std::int32_t suggested = 0;    // the suggested legUpThreshold
    AdviceRule rule = AdviceRule::halfTypical;
    std::int32_t typicalStep = 0;  // the median peak of the swings above half of it
    std::size_t steps = 0;         // swings above a quarter of a typical step
    std::int32_t weakestStep = 0;
    std::int32_t strongestOther = 0;  // the largest peak of the other swings, 0 when none
    std::size_t missedSteps = 0;   // steps that the current threshold does not lift on
    std::size_t otherLifts = 0;    // other swings that the current threshold lifts on
};

// A typical step peaks at the median of the swings that peak above half of it: starting from
// half the strongest swing, the bar is lowered to half the median of the swings above it until
// it holds still (it never rises, so this ends). The steps are the swings above a quarter of a
// typical step (and above restingSwing): a weak step still counts, sway and rebounds do not.
// The suggestion is half a typical step, or 80% of the weakest step when that is lower, so that
// every step of the recording lifts with room to spare; should that not clear the strongest
// other swing, it is halfway between the two. Either way it lies above every other swing of the
// recording and below every step.
ThresholdAdvice adviseThreshold(std::span<const std::int32_t> swingPeaks, std::int32_t currentThreshold);

// What a replay tells a jogging player about runKeyTime: the time between consecutive lifts (a
// stride: the controller is on one leg), and, when the strides fall into two paces, a
// runKeyTime between them, which holds the run key at the quicker pace only.

// A longer stride is a pause, and no pace.
inline constexpr std::uint32_t longestStride = 2000;
// A pace takes at least this many strides.
inline constexpr std::size_t stridesOfAPace = 3;
// Two paces are told apart by a gap between them: the slower pace's quickest stride this much
// longer than the quicker pace's slowest.
inline constexpr double paceGap = 1.2;
// A slower "pace" about twice the quicker one is lifts that were missed (a weak step under the
// threshold), not a walk: the slower pace's median stride must stay under this many quick ones.
inline constexpr double missedStepRatio = 1.8;

// Milliseconds from each lift to the next, in order, the pauses left out; a time without a
// controller between two lifts counts as part of their stride.
std::vector<std::uint32_t> strideTimes(std::span<const Lift> lifts, std::uint32_t interval,
                                       std::span<const ControllerGap> gaps = {});

struct StrideRange {
    std::size_t count = 0;
    std::uint32_t shortest = 0;
    std::uint32_t longest = 0;
};

struct PaceAdvice {
    bool found = false;           // false: the strides do not show two paces
    std::int32_t suggested = 0;   // the suggested runKeyTime, from quick.longest to slow.shortest - 1
    StrideRange quick;            // when found: the strides of the quicker pace
    StrideRange slow;             // when found: the strides of the slower pace
    std::size_t strides = 0;      // all strides, the pauses left out
    std::size_t quickRunning = 0; // quick strides that the current runKeyTime holds the run key at
    std::size_t slowRunning = 0;  // slow strides that it holds the run key at too
};

// The strides are sorted, and split where the ratio of a stride to the one before it is largest,
// with at least stridesOfAPace strides on either side; the split shows two paces when that ratio
// is paceGap or more and the two medians stand less than missedStepRatio apart. The suggestion is
// halfway between the quicker pace's slowest stride and the slower pace's quickest.
PaceAdvice advisePace(std::span<const std::uint32_t> strides, std::int32_t currentRunKeyTime);
