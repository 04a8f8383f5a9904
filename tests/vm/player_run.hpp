#pragma once

// What the virtual Joy-Con's trace and its scenario tell about a run in a test VM, for every
// harness that plays a scenario through it (the real-kernel tests, the Windows VM tests). Times
// are the player's: its output reports as stamped in its trace, and the scenario's timeline,
// which starts at the third output report.

#include <cstdint>
#include <vector>

#include "sim/scenario.hpp"
#include "sim/trace_reader.hpp"
#include "support/output_reports.hpp"

namespace vm {

// The three start-up commands of every run, with their packet numbers; the controller is given
// at least this long after each of the first two.
inline const std::vector<std::uint8_t> enableGyro = testSupport::subcommandReport(0, 0x40, 0x01);
inline const std::vector<std::uint8_t> setDataMode = testSupport::subcommandReport(1, 0x03, 0x30);
inline const std::vector<std::uint8_t> lampsOff = testSupport::subcommandReport(2, 0x30, 0x00);
inline constexpr int startupPause = 100;
// The player stamps an output report when it wakes for it, a little after the write.
inline constexpr int stampSlack = 5;

// An output report that reached the virtual Joy-Con.
struct Write {
    std::int64_t at = 0;
    std::vector<std::uint8_t> bytes;
};

// A point of the timeline that delivers a standard full input report (id 0x30).
bool isStandardReport(const sim::TimelinePoint& point);

// The writes to the Joy-Con whose lines carry this product id; 0 for the untagged lines, those of
// the first timeline's Joy-Con.
std::vector<Write> writesOf(const std::vector<sim::TraceLine>& player, std::uint16_t device = 0);

// When the player's timeline started: at the third output report; -1 when there were fewer.
std::int64_t timelineStartOf(const std::vector<Write>& writes);

// One Joy-Con's share of a scenario: the timeline that it plays, the product id that its lines
// in the player's trace carry (0: none, the first timeline's Joy-Con), the byte of its own
// buttons in a report (5 on the left Joy-Con, 3 on the right), and the sign of a lift in its raw
// swing.
struct JoyConPart {
    std::size_t timeline = 0;
    std::uint16_t traceTag = 0;
    std::size_t buttonsByte = 5;
    int liftSign = 1;
};

// When each lift began, after the timeline's start: a standard report above the threshold after
// one below 1 (in the swing times the part's sign).
std::vector<std::int64_t> liftsOf(const sim::Scenario& scenario, int threshold, const JoyConPart& part = {});

// When the report came that completes the n-th hold (from 1) of these buttons, after the
// timeline's start: the hold's last report; -1 when the scenario has no such hold.
std::int64_t holdCompleteOf(const sim::Scenario& scenario, std::uint8_t buttons, int n, const JoyConPart& part = {});

}  // namespace vm
