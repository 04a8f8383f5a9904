#pragma once

// The replay of a recording of both thighs through the program's own two legs (TwoLegs): each
// leg's reports one reportInterval apart on its own clock, the right leg's `skewMs` after the
// left's, conversion on from the first. The timeline counts in the left leg's reports: a key
// change at a right report lands on that report's slot with no skew, on the next left report's
// with one; its lifts are the left leg's, its key spans the game's.

#include <cstddef>
#include <cstdint>
#include <span>

#include "replay/replay.hpp"
#include "settings/settings.hpp"

namespace detectBench {

ReplayTimeline replayBothLegs(std::span<const std::int16_t> left, std::span<const std::int16_t> right,
                              std::size_t restReports, const Settings& settings, std::uint32_t skewMs);

}  // namespace detectBench
