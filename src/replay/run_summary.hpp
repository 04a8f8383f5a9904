#pragma once

// The text that stepwright-replay prints for each run of a log.

#include <cstddef>
#include <cstdint>
#include <string>

#include "replay/raw_log.hpp"
#include "replay/replay.hpp"
#include "settings/settings.hpp"

// Reports during which the step key was down, and the run key.
std::size_t keyDownReports(const ReplayTimeline& timeline);
std::size_t runKeyDownReports(const ReplayTimeline& timeline);

// `number` counts the runs of the log from 1; `timeline` is the run's replay (empty for a run
// without reports).
std::string describeRun(const LogRun& run, std::size_t number, const ReplayTimeline& timeline,
                        const Settings& settings, std::uint32_t interval);
