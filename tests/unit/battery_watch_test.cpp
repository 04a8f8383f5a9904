#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controller/battery_watch.hpp"

namespace {

InputReport reportWithBattery(std::uint8_t byte2) { return decodeInputReport(encodeInputReport(0, 0, byte2)); }

// The warnings given for the readings in turn, each as "-" (none), "low" or "critical".
std::vector<std::string> warningsOf(const std::vector<std::uint8_t>& bytes) {
    BatteryMemory memory;
    std::vector<std::string> said;
    for (std::uint8_t byte : bytes) {
        const BatteryVerdict verdict = judgeBattery(memory, batteryOf(reportWithBattery(byte)));
        memory = verdict.memory;
        said.push_back(verdict.warning == BatteryWarning::none ? "-" : toString(verdict.warning));
    }
    return said;
}

// Byte 2 of each report in turn: the level in the high nibble (8 full, 6 medium, 4 low,
// 2 critical, 0 unknown), 0x10 while charging, and the connection in the low nibble.
TEST(JudgeBatteryTest, WarnsOnceAtEachLevelAndAgainOnlyAfterTheLevelWasAbove) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> said;
    } rows[] = {
        {"falls from full to critical", {0x8e, 0x6e, 0x4e, 0x4e, 0x2e, 0x2e}, {"-", "-", "low", "-", "critical", "-"}},
        {"first seen at low, then critical", {0x40, 0x20}, {"low", "critical"}},
        {"first seen at critical: not low afterwards", {0x20, 0x20, 0x40, 0x40}, {"critical", "-", "-", "-"}},
        {"critical, up to low, and down again", {0x40, 0x20, 0x40, 0x20}, {"low", "critical", "-", "critical"}},
        {"charging at low and critical says nothing", {0x50, 0x30, 0x50}, {"-", "-", "-"}},
        {"unplugged at low, not said yet", {0x8e, 0x50, 0x40}, {"-", "-", "low"}},
        {"unplugged at low, said before charging", {0x40, 0x50, 0x40}, {"low", "-", "-"}},
        {"charged back to medium, low again", {0x40, 0x50, 0x70, 0x60, 0x40}, {"low", "-", "-", "-", "low"}},
        {"charged back to full, both again", {0x40, 0x20, 0x30, 0x90, 0x80, 0x40, 0x20},
         {"low", "critical", "-", "-", "-", "low", "critical"}},
        {"unknown between: no charge back", {0x40, 0x00, 0x40, 0x20, 0x00, 0x20}, {"low", "-", "-", "critical", "-", "-"}},
        {"unknown all along", {0x00, 0x0e, 0x10, 0x00}, {"-", "-", "-", "-"}},
        {"no such level: unknown", {0x40, 0xa0, 0xe0, 0x40}, {"low", "-", "-", "-"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(warningsOf(row.bytes), row.said);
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
