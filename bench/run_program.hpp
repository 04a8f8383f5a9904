#pragma once

// One run of stepwright-bench as a process of its own: a fresh working directory with its
// settings file, the walk chosen through the timing controller's environment, standard input at
// its end, and what the run left behind.

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "program_events.hpp"
#include "settings/settings.hpp"
#include "walk.hpp"

namespace bench {

struct RunPlan {
    Walk walk;
    std::uint32_t intervalMs = 15;
    Settings settings;
    std::chrono::milliseconds rssEvery{0};  // how often to sample the resident memory; 0: never
    int controllers = 1;  // 2: the right Joy-Con beside the left one (with joyConMode 2)
};

struct RssSample {
    std::int64_t ns = 0;
    long kib = 0;
};

struct RunRecord {
    std::string failure;  // empty when the program ran its walk to the end with status 0
    std::int64_t spawnNs = 0;
    std::int64_t reapedNs = 0;
    rusage usage{};  // of the whole process, from wait4
    std::vector<RssSample> rss;
    ProgramEvents events;
};

RunRecord runProgram(const std::string& program, const RunPlan& plan);

}  // namespace bench
