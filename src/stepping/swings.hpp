#pragma once

// The leg's swings in a run of reports, as the detector sees them, and the bounds of a stride:
// what the replay's advice and the guided calibration both read a walk by.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "controller/reports.hpp"

// legSwing peaks below this are a leg at rest, sway or sensor noise, never a step. A quarter
// of the template's threshold, and far below the peak of a lift in walking.
inline constexpr std::int32_t restingSwing = 500;

// The peak of each leg swing: each stretch of reports with legSwing of 1 or more, which is how
// long the detector keeps a lifted leg up (it lowers the leg at 0 or below). With a threshold
// of 0 or more the detector lifts once in each swing whose peak is above the threshold.
std::vector<std::int32_t> swingPeaks(std::span<const InputReport> reports);

// A swing of the leg, as swingPeaks takes it, and the report at which it peaked.
struct Swing {
    std::size_t peakReport = 0;
    std::int32_t peak = 0;
};

std::vector<Swing> swingsOf(std::span<const InputReport> reports);

// The swings of swingsOf as adaptiveDetection 1 can lift at them. Its rules lift only where the
// next report is still over a fifth of legUpThreshold (the swing level), never at a report that
// the next one falls back from, such as the one-report jolt of a foot striking the ground. Each
// swing's peak here is its highest report that the next report of the swing stays over a fifth
// of (for a threshold at or under that report, at least the swing level); a swing without one,
// a one-report spike among them, is left out.
std::vector<Swing> liftableSwingsOf(std::span<const InputReport> reports);

// The median of peaks sorted from the lowest, an even count's the mean of its middle two; there
// is at least one.
std::int32_t medianOfSorted(std::span<const std::int32_t> sorted);

// A stride, from one lift of this leg to the next, that is longer than this is a pause, and no
// pace.
inline constexpr std::uint32_t longestStride = 2000;
// A pace takes at least this many strides.
inline constexpr std::size_t stridesOfAPace = 3;
