#pragma once

// Readings of the millisecond clock as the step logic keeps them: an unsigned 32-bit count that
// wraps, with 0 kept for "none".

#include <cstdint>

// Elapsed time modulo 2^32, read as signed: a wrap of the clock between the two readings still
// gives the true small difference.
inline std::int32_t elapsedSince(std::uint32_t start, std::uint32_t now) { return static_cast<std::int32_t>(now - start); }

// A reading to keep: 0 is kept for "none", so a reading of 0 is kept as 1.
inline std::uint32_t keptReading(std::uint32_t now) { return now != 0 ? now : 1; }
