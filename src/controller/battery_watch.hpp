#pragma once

// Tells when the battery of the controller, which the player cannot see on the leg, has come
// down far enough to say so: once when it is low and once when it is critical, each again only
// after the level has been above it (charged). A level the controller does not say (0) changes
// nothing. Times are readings of the millisecond clock, which wraps.

#include <cstdint>

#include "controller/reports.hpp"

enum class BatteryWarning { none, low, critical };

const char* toString(BatteryWarning warning);

// What the levels so far leave to remember: the warnings said since the level was last above them.
struct BatteryMemory {
    bool lowSaid = false;
    bool criticalSaid = false;
};

struct BatteryVerdict {
    BatteryMemory memory;
    BatteryWarning warning = BatteryWarning::none;
};

// The warning due at one standard report's reading, and what to remember from it. Nothing is due
// while the controller charges; a critical level that comes without a low one says only that
// it is critical.
BatteryVerdict judgeBattery(BatteryMemory memory, BatteryReading reading);

// A connection lost this soon after a critical level was probably lost to the battery.
inline constexpr std::uint32_t emptyBatteryWindowMilliseconds = 60000;

// The battery over the whole run, all its connections: the memory of the warnings and when
// the level was last critical.
class BatteryWatch {
public:
    // The warning due at a standard report that came at `now`.
    BatteryWarning reportCame(const InputReport& report, std::uint32_t now);

    // True when a connection lost at `now` was probably lost to an empty battery: a report
    // within the last minute showed a critical level while not charging.
    bool probablyEmpty(std::uint32_t now) const {
        return criticalSeen_ && now - lastCritical_ <= emptyBatteryWindowMilliseconds;
    }

private:
    BatteryMemory memory_{};
    bool criticalSeen_ = false;
    std::uint32_t lastCritical_ = 0;
};
