#include "controller/battery_watch.hpp"

const char* toString(BatteryWarning warning) {
    switch (warning) {
        case BatteryWarning::none: return "none";
        case BatteryWarning::low: return "low";
        case BatteryWarning::critical: return "critical";
    }
    return "unknown";
}

namespace {

// Whether a condition that holds at `now` has held without a break for rearmMilliseconds; `since`
// remembers from when, and forgets when it does not hold.
bool heldForRearm(std::uint32_t& since, bool holds, std::uint32_t now) {
    if (!holds) {
        since = 0;
        return false;
    }
    if (since == 0) since = now != 0 ? now : 1;  // 0 is kept for "not now"
    // Signed, as a reading of 0 kept as 1 is a millisecond ahead of it.
    return static_cast<std::int32_t>(now - since) >= static_cast<std::int32_t>(rearmMilliseconds);
}

}  // namespace

// A level that flaps, a reading every 15 ms:
//   t          low      said
//   t+15       medium   above low since t+15
//   t+30       low      above for no time at all: nothing said, and the time above forgotten
//   t+45 ... t+60045    medium all the while: a minute above, so the next low is said again
// A charge re-arms both warnings in the same way, with the charging bit in place of the level.
BatteryVerdict judgeBattery(BatteryMemory memory, BatteryReading reading, std::uint32_t now) {
    if (reading.level == batteryLevelUnknown) return {memory, BatteryWarning::none};
    const bool charged = heldForRearm(memory.chargingSince, reading.charging, now);
    if (heldForRearm(memory.aboveLowSince, reading.level > batteryLevelLow, now) || charged) memory.lowSaid = false;
    if (heldForRearm(memory.aboveCriticalSince, reading.level > batteryLevelCritical, now) || charged)
        memory.criticalSaid = false;
    if (reading.charging) return {memory, BatteryWarning::none};
    if (reading.level == batteryLevelCritical && !memory.criticalSaid) {
        memory.criticalSaid = true;
        memory.lowSaid = true;  // below low as well: "low" would come after the more urgent word
        return {memory, BatteryWarning::critical};
    }
    if (reading.level == batteryLevelLow && !memory.lowSaid) {
        memory.lowSaid = true;
        return {memory, BatteryWarning::low};
    }
    return {memory, BatteryWarning::none};
}

BatteryWarning BatteryWatch::reportCame(const InputReport& report, std::uint32_t now) {
    const BatteryReading reading = batteryOf(report);
    if (reading.level == batteryLevelCritical && !reading.charging) {
        criticalSeen_ = true;
        lastCritical_ = now;
    }
    const BatteryVerdict verdict = judgeBattery(memory_, reading, now);
    memory_ = verdict.memory;
    return verdict.warning;
}
