#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "controller/battery_watch.hpp"

namespace {

InputReport reportWithBattery(std::uint8_t byte2) { return decodeInputReport(encodeInputReport(0, 0, byte2)); }

// The warnings given for the readings in turn, `everyMs` apart from `start`, each as "-" (none),
// "low" or "critical".
std::vector<std::string> warningsOf(const std::vector<std::uint8_t>& bytes, std::uint32_t everyMs,
                                    std::uint32_t start = 1000) {
    BatteryMemory memory;
    std::vector<std::string> said;
    std::uint32_t now = start;
    for (std::uint8_t byte : bytes) {
        const BatteryVerdict verdict = judgeBattery(memory, batteryOf(reportWithBattery(byte)), now);
        memory = verdict.memory;
        said.push_back(verdict.warning == BatteryWarning::none ? "-" : toString(verdict.warning));
        now += everyMs;
    }
    return said;
}

constexpr std::uint32_t reportMs = 15;
constexpr std::uint32_t minute = 60000;

// Byte 2 of each report in turn: the level in the high nibble (8 full, 6 medium, 4 low,
// 2 critical, 0 unknown), 0x10 while charging, and the connection in the low nibble.
TEST(JudgeBatteryTest, WarnsOnceAtEachLevelAndAgainOnlyAfterAMinuteAboveItOrCharging) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t everyMs;
        std::vector<std::string> said;
    } rows[] = {
        {"falls from full to critical", {0x8e, 0x6e, 0x4e, 0x4e, 0x2e, 0x2e}, reportMs,
         {"-", "-", "low", "-", "critical", "-"}},
        {"first seen at low, then critical", {0x40, 0x20}, reportMs, {"low", "critical"}},
        {"first seen at critical: not low afterwards", {0x20, 0x20, 0x40, 0x40}, reportMs, {"critical", "-", "-", "-"}},
        {"critical, up to low for a moment, and down again", {0x40, 0x20, 0x40, 0x20}, reportMs,
         {"low", "critical", "-", "-"}},
        {"charging at low and critical says nothing", {0x50, 0x30, 0x50}, reportMs, {"-", "-", "-"}},
        {"unplugged at low, not said yet", {0x8e, 0x50, 0x40}, reportMs, {"-", "-", "low"}},
        {"unplugged at low after a moment on the charger", {0x40, 0x50, 0x40}, reportMs, {"low", "-", "-"}},
        {"unknown between: no charge back", {0x40, 0x00, 0x40, 0x20, 0x00, 0x20}, reportMs,
         {"low", "-", "-", "critical", "-", "-"}},
        {"unknown all along", {0x00, 0x0e, 0x10, 0x00}, reportMs, {"-", "-", "-", "-"}},
        {"no such level: unknown", {0x40, 0xa0, 0xe0, 0x40}, reportMs, {"low", "-", "-", "-"}},
        // A reading a minute: two readings above a level, or charging, span the minute.
        {"a minute at medium, low again", {0x40, 0x60, 0x60, 0x40}, minute, {"low", "-", "-", "low"}},
        {"a minute at low, critical again", {0x40, 0x20, 0x40, 0x40, 0x20}, minute,
         {"low", "critical", "-", "-", "critical"}},
        {"a minute on the charger at low, low again", {0x40, 0x50, 0x50, 0x40}, minute, {"low", "-", "-", "low"}},
        {"charged back to full, both again", {0x40, 0x20, 0x30, 0x90, 0x80, 0x40, 0x20}, minute,
         {"low", "critical", "-", "-", "-", "low", "critical"}},
        {"unknown between a minute at medium: still a minute", {0x40, 0x60, 0x00, 0x60, 0x40}, minute,
         {"low", "-", "-", "-", "low"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(warningsOf(row.bytes, row.everyMs), row.said);
    }
}

// The minute to the millisecond, above the level or on the charger, also across the clock's wrap:
// a low reading, `first` another reading, then the same reading `heldMs` after the first of them,
// and low again.
TEST(JudgeBatteryTest, AMinuteAboveOrChargingIsCountedToTheMillisecond) {
    const struct {
        const char* name;
        std::uint8_t between;
        std::uint32_t heldMs;
        std::uint32_t start;
        bool lowAgain;
    } rows[] = {
        {"medium, a millisecond short", 0x60, minute - 1, 1000, false},
        {"medium, a minute", 0x60, minute, 1000, true},
        {"on the charger at low, a millisecond short", 0x50, minute - 1, 1000, false},
        {"on the charger at low, a minute", 0x50, minute, 1000, true},
        {"medium across the clock's wrap", 0x60, minute, 0xFFFFF000u, true},
        {"medium from a reading of 0 (kept as 1), a millisecond short", 0x60, minute - 1, 0u - reportMs, false},
        {"medium from a reading of 0 (kept as 1), a minute after that", 0x60, minute + 1, 0u - reportMs, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BatteryMemory memory;
        std::uint32_t now = row.start;
        std::vector<std::string> said;
        for (const auto& [byte, after] : {std::pair{std::uint8_t{0x40}, reportMs}, std::pair{row.between, row.heldMs},
                                          std::pair{row.between, reportMs}, std::pair{std::uint8_t{0x40}, 0u}}) {
            const BatteryVerdict verdict = judgeBattery(memory, batteryOf(reportWithBattery(byte)), now);
            memory = verdict.memory;
            said.push_back(verdict.warning == BatteryWarning::none ? "-" : toString(verdict.warning));
            now += after;
        }
        EXPECT_EQ(said, (std::vector<std::string>{"low", "-", "-", row.lowAgain ? "low" : "-"}));
    }
}

// Ten minutes of a level that flaps, a report every 15 ms, through the run's watch: each warning
// once, unless every cycle holds the level above it, or the charging bit, for a minute.
TEST(BatteryWatchTest, AFlappingLevelIsToldOnceUnlessAMinuteAboveItComesBetween) {
    const struct {
        const char* name;
        std::vector<std::pair<std::uint8_t, std::uint32_t>> cycle;  // a reading and how long it lasts
        int lows;
        int criticals;
    } rows[] = {
        {"low and medium, report by report", {{0x4e, 15}, {0x6e, 15}}, 1, 0},
        {"critical and low, report by report", {{0x2e, 15}, {0x4e, 15}}, 0, 1},
        {"low and critical, report by report", {{0x4e, 15}, {0x2e, 15}}, 1, 1},
        {"low, and full while charging, report by report", {{0x4e, 15}, {0x9e, 15}}, 1, 0},
        {"low, the charging bit coming and going", {{0x4e, 15}, {0x5e, 15}}, 1, 0},
        {"critical, the charging bit coming and going", {{0x2e, 15}, {0x3e, 15}}, 0, 1},
        {"low, then medium for 59 s", {{0x4e, 15}, {0x6e, 59000}}, 1, 0},
        {"low, then medium for 61 s", {{0x4e, 15}, {0x6e, 61000}}, 10, 0},
        {"low, then on the charger for 61 s", {{0x4e, 15}, {0x5e, 61000}}, 10, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BatteryWatch watch;
        int lows = 0;
        int criticals = 0;
        for (std::uint32_t now = 1000; now < 1000 + 10 * minute;) {
            for (const auto& [byte, lasts] : row.cycle) {
                for (std::uint32_t end = now + lasts; now < end; now += reportMs) {
                    const BatteryWarning warning = watch.reportCame(reportWithBattery(byte), now);
                    lows += warning == BatteryWarning::low ? 1 : 0;
                    criticals += warning == BatteryWarning::critical ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(lows, row.lows);
        EXPECT_EQ(criticals, row.criticals);
    }
}

// A lost connection was probably lost to the battery when a report within the last minute
// showed a critical level while not charging; the clock may have wrapped meanwhile.
TEST(BatteryWatchTest, ALossWithinAMinuteOfACriticalLevelIsProbablyTheBattery) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;  // one report a second, from `start`
        std::uint32_t start;
        std::uint32_t lostAfterLast;  // milliseconds after the last report
        bool probablyEmpty;
    } rows[] = {
        {"never critical", {0x80, 0x40}, 1000, 0, false},
        {"critical, lost at once", {0x40, 0x20}, 1000, 0, true},
        {"critical, lost a minute later", {0x20}, 1000, 60000, true},
        {"critical, lost later than a minute", {0x20}, 1000, 60001, false},
        {"critical, then unknown", {0x20, 0x00, 0x00}, 1000, 50000, true},
        {"critical long before, low since", {0x20, 0x40}, 1000, 59500, false},
        {"critical while charging", {0x30}, 1000, 0, false},
        {"critical across the clock's wrap", {0x20}, 0xFFFFFF00u, 30000, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BatteryWatch watch;
        std::uint32_t now = row.start;
        for (std::uint8_t byte : row.bytes) {
            watch.reportCame(reportWithBattery(byte), now);
            now += 1000;
        }
        EXPECT_EQ(watch.probablyEmpty(now - 1000 + row.lostAfterLast), row.probablyEmpty);
    }
}

}  // namespace
