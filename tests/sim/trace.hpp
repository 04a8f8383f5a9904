#pragma once

// The trace of the simulated controller and the recording keyboard: one line per event,
// "T ..." with T the milliseconds since the first HIDAPI call. The file named by
// STEPWRIGHT_SIM_TRACE is created or truncated at the first line; unset, nothing is written.

#include <cstdint>
#include <string_view>

namespace sim {

// Starts the trace's clock and opens the file, once; every HIDAPI call makes it first.
void beginTrace();

// Milliseconds since beginTrace.
std::int64_t traceMilliseconds();

// Writes "T <text>\n" and flushes it, so that the trace survives however the process ends.
void traceLine(std::string_view text);

// printf-style convenience over traceLine.
void traceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Hex bytes as the trace writes them: two lower-case digits each, separated by single spaces.
void appendHex(char* out, std::size_t outSize, const std::uint8_t* bytes, std::size_t count);

}  // namespace sim
