#pragma once

// The picture of a replay: for each run, legSwing over time, the threshold line, each lift
// marked and the spans in which the step key is down shaded; an SVG document for a browser.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "replay/raw_log.hpp"
#include "replay/replay.hpp"
#include "settings/settings.hpp"

struct PlottedRun {
    const LogRun* run = nullptr;  // with reports
    std::size_t number = 0;       // counted in the log from 1
    const ReplayTimeline* timeline = nullptr;
};

// Series carry a class each: "legSwing" (a polyline, one point per report), "threshold",
// "lift" (one circle each), "keyDown" (one rectangle per key press), "runKeyDown" (one rectangle
// per run key press, in a band of its own), "slHeld" and "srHeld" (one rectangle per stretch of
// reports with the button held), and with adaptiveDetection 1 "movingThreshold" (a polyline, one
// point per report, beside the legUpThreshold line that is its ceiling), and with gamepadMode 1
// "gamepadStick" (a polyline, one point per report: the centre at the bottom of the plot, all the
// way forward at the top).
std::string plotRuns(std::span<const PlottedRun> runs, const Settings& settings, std::uint32_t interval);
