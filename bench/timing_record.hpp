#pragma once

// What the timing controller and the timing keyboard of stepwright-bench share: the clock that
// the runner reads too, the events file, and the report that the last read delivered.

#include <cstdint>

namespace bench {

// CLOCK_MONOTONIC in nanoseconds: one clock for every process on the machine.
std::int64_t monotonicNanoseconds();

// Appends one line to the file named by STEPWRIGHT_BENCH_EVENTS, at once and without a buffer,
// so that a line costs one system call and nothing from the heap. Unset: nothing is written.
void recordEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The report that the last read delivered: its index in the walk and the time at which it became
// available. `any` is false before the first.
struct Delivery {
    bool any = false;
    std::uint64_t index = 0;
    std::int64_t availableNs = 0;
    bool right = false;  // from the right Joy-Con (two controllers)
};
Delivery lastDelivery();

// CPU time (user and system) of this process so far, and its context switches.
struct ProcessUsage {
    std::int64_t cpuNs = 0;
    long voluntarySwitches = 0;
    long involuntarySwitches = 0;
};
ProcessUsage processUsage();

// VmHWM and VmRSS of this process in KiB, from /proc/self/status; -1 where it cannot be read.
struct ResidentMemory {
    long peakKib = -1;
    long currentKib = -1;
};
ResidentMemory residentMemory();

}  // namespace bench
