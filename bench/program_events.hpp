#pragma once

// The events file of one run of stepwright-bench, as its timing controller and keyboard wrote it.

#include <cstdint>
#include <string_view>
#include <vector>

namespace bench {

struct KeyEvent {
    std::int64_t ns = 0;           // the SendInput call
    std::uint64_t report = 0;      // the report that the last read delivered
    std::int64_t availableNs = 0;  // when that report became available
    bool up = false;
    bool right = false;  // that report was the right Joy-Con's
};

struct UsageMark {
    std::int64_t ns = -1;
    std::int64_t cpuNs = 0;
    long voluntarySwitches = 0;
    long involuntarySwitches = 0;
};

struct Pickups {
    std::uint64_t count = 0;
    std::int64_t p50Ns = 0;
    std::int64_t p99Ns = 0;
    std::int64_t maxNs = 0;
    std::uint64_t longestBacklog = 0;
};

struct ProgramEvents {
    std::int64_t loadedNs = -1;
    std::int64_t enumerateNs = -1;
    std::int64_t openNs = -1;
    std::vector<std::int64_t> writesNs;
    UsageMark loopStart;  // the switch to non-blocking reads
    std::int64_t firstReadNs = -1;
    std::vector<KeyEvent> keys;
    Pickups pickups;
    UsageMark exit;  // the library finalized at shutdown
    long peakKib = -1;
    long residentKib = -1;
};

// Lines it does not know are passed over.
ProgramEvents parseProgramEvents(std::string_view text);

}  // namespace bench
