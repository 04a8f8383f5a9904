#pragma once

// Reading "stepwright.log": the runs appended one after another, each opened by its run header
// (two line feeds and a date line), and in each run the raw packet lines of a debugLog 2 run or
// the event texts and device list of a debugLog 1 run.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "controller/reports.hpp"
#include "parsing/parse_result.hpp"
#include "replay/replay.hpp"

struct LogRun {
    std::string date;              // the run header's date line, as written: "2020-11-3 9:5:7"
    std::size_t headerLine = 0;    // 1-based line number of the date line
    std::vector<InputReport> reports;  // one per raw packet line, in order
    std::size_t eventLines = 0;    // event texts and device list lines (a debugLog 1 run)
    std::vector<ControllerGap> gaps;  // times without a controller between the raw packet lines
    // A run with the right Joy-Con's reports (joyConMode 1 or 2) is read in slots of one report
    // interval, in the log's order: each slot holds at most one report of each controller, and a
    // report of a controller whose report the slot already holds opens the next one. `reports`
    // then holds the left one's report of each slot and `rightReports` the right one's, each an
    // empty report (isReport false) where the slot has none of that controller; its swing is read
    // as the right Joy-Con's. Empty for a run of the left Joy-Con alone.
    std::vector<InputReport> rightReports = {};
    // In such a run, the slots at which a controller's next connection began (its time without a
    // connection, which the other one's reports measure, is not added).
    std::vector<LegResume> resumes = {};
};

// Whether a slot holds a report of that controller.
inline bool isReport(const InputReport& report) { return report.buffer[0] == standardReportId; }

struct LogContent {
    std::vector<LogRun> runs;  // at least one
    // The 1-based number of a last line that was cut off (no line feed, and not a whole line: a
    // run killed or a disk that filled up while writing) and is left out; 0 when none.
    std::size_t cutLine = 0;
    // The 1-based numbers of the lines that do not read and are followed by a later
    // run's header, in order: the last line of a run that was cut off, which the next run's
    // header ended. They are left out, and the runs around them read.
    std::vector<std::size_t> cutRunEnds;
};

// `text` is the log as read in text mode, each CR LF already one line feed. When it is refused,
// the line at fault is always named.
ParseResult<LogContent> readLog(std::string_view text);

// A line that is exactly a run header's date: six decimal numbers as "Y-M-D h:m:s".
bool isRunDate(std::string_view line);
