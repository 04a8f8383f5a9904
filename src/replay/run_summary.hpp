#pragma once

// The text that stepwright-replay prints for each run of a log.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "replay/raw_log.hpp"
#include "replay/replay.hpp"
#include "settings/settings.hpp"

// Reports during which a key was down: the step key's spans, or the run key's.
std::size_t downReports(std::span<const KeySpan> spans);

// `number` counts the runs of the log from 1; `timeline` is the run's replay (empty for a run
// without reports).
std::string describeRun(const LogRun& run, std::size_t number, const ReplayTimeline& timeline,
                        const Settings& settings, std::uint32_t interval);
