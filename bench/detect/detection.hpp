#pragma once

// How the benchmark replays a recording: the settings that recording gets, and the detector that
// turns its reports into key presses. Both are chosen once per recording, so that a detection mode
// (another detector, or the program's detector in another mode) and settings of a participant's
// own (a calibration) plug in here and nowhere else.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "controller/reports.hpp"
#include "gait_pack.hpp"
#include "replay/replay.hpp"
#include "settings/settings.hpp"

namespace detectBench {

struct Detection {
    std::string name;  // named in the table's heading, e.g. "the step detector"
    // The settings a recording is replayed with. `given` are those of the command line (the
    // template's where none is given); `pack` is the whole pack, for settings drawn from a
    // participant's other recordings.
    std::function<Settings(const GaitRecording& recording, const Settings& given, std::span<const GaitRecording> pack)>
        settingsFor;
    // The keys' timeline of the reports, one every reportInterval ms, conversion on from the first.
    std::function<ReplayTimeline(std::span<const InputReport> reports, const Settings& settings)> replay;
    // Lines to print under the table's heading once every recording has been replayed; may be empty.
    std::function<std::string()> summary;
};

// The program's own StepDetector with the given settings for every recording.
Detection stepDetector();

// What stepwright-replay suggests, applied to each recording: its suggested legUpThreshold and
// (with a run key given) its suggested runKeyTime, where it suggests one; the given value where not.
struct ReplayAdvice {
    bool threshold = false;
    bool runKeyTime = false;
};
Detection replayAdvice(ReplayAdvice advice);

// The reports a recording's legSwing values make, nothing else set, and `restReports` reports
// at rest after them.
std::vector<InputReport> reportsOf(std::span<const std::int16_t> legSwing, std::size_t restReports = 0);

}  // namespace detectBench
