#include "controller/battery_watch.hpp"

const char* toString(BatteryWarning warning) {
    switch (warning) {
        case BatteryWarning::none: return "none";
        case BatteryWarning::low: return "low";
        case BatteryWarning::critical: return "critical";
    }
    return "unknown";
}

BatteryVerdict judgeBattery(BatteryMemory memory, BatteryReading reading) {
    if (reading.level == batteryLevelUnknown) return {memory, BatteryWarning::none};
    // Above a level again: its warning may be said once more when the level comes down to it.
    if (reading.level > batteryLevelLow) memory.lowSaid = false;
    if (reading.level > batteryLevelCritical) memory.criticalSaid = false;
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
    const BatteryVerdict verdict = judgeBattery(memory_, reading);
    memory_ = verdict.memory;
    return verdict.warning;
}
