#pragma once

// Generated walks of the left Joy-Con: the standard reports that a leg walking in place sends,
// computed from each report's number, so that a walk of any length takes no memory.
// Every walk but `none` starts with SL held through 101 reports (conversion on) and ends with SR
// held through 101 reports (the program ends); the walk proper lies between them.

#include <cstdint>

#include "controller/reports.hpp"
#include "stepping/step_detector.hpp"

namespace bench {

enum class WalkPattern {
    strides,  // walking in place, a lift every 0.9 s, with a pause now and then that lets the key up
    lifts,    // a lift in every second report and the leg down in the others
    none,     // SR held from the first report, nothing else
};

struct Walk {
    WalkPattern pattern = WalkPattern::strides;
    std::uint64_t walkReports = 0;  // between the SL hold and the SR hold
    std::uint64_t liftEvery = 2;    // lifts: a lift in every liftEvery-th report of the walk proper
};

// The detector's hold, as a count of the walk's reports.
constexpr auto holdLength = static_cast<std::uint64_t>(holdReports);
constexpr std::int16_t liftSwing = 3000;     // above the template's threshold of 2000
constexpr std::uint64_t strideReports = 60;  // one stride at 15 ms a report

// The walk's reports from the first of the SL hold to the last of the SR hold.
std::uint64_t reportCount(const Walk& walk);

// The receive buffer of report `index` (0-based) as the controller sends it: id 0x30, the
// buttons in byte 5 and the swing at bytes 21-22, everything else 0.
ReportBuffer walkReport(const Walk& walk, std::uint64_t index);

// The same report of the right Joy-Con beside the left one (joyConMode 2): its own byte of the
// buttons, its swing the other way round as it reads worn on the right leg, no SL and no SR (the
// left one's holds switch conversion on and end the run), and its strides half a stride after
// the left one's.
ReportBuffer rightWalkReport(const Walk& walk, std::uint64_t index);

// The swing of the n-th report of a strides walk proper.
std::int16_t strideSwing(std::uint64_t n);

// The reports of a walk proper that make it last `milliseconds` at `intervalMs` a report.
std::uint64_t walkReportsFor(WalkPattern pattern, std::uint64_t milliseconds, std::uint64_t intervalMs);

// "strides", "lifts", "none"; false for any other name.
bool parseWalkPattern(const char* name, WalkPattern& pattern);

}  // namespace bench
