#pragma once

// Tells when the battery of the controller, which the player cannot see on the leg, has come
// down far enough to say so: once when it is low and once when it is critical, each again only
// after the level has stayed above it for rearmMilliseconds, or after a charge: the controller
// has said that it charges in every report for rearmMilliseconds. A level that flaps between two
// readings, or a charging bit that comes and goes, never stays for that long, so it says nothing
// more. A level the controller does not say (0) changes nothing. Times are readings of the
// millisecond clock, which wraps.

#include <cstdint>

#include "controller/reports.hpp"

enum class BatteryWarning { none, low, critical };

const char* toString(BatteryWarning warning);

// A warning said comes back once the readings have been above its level, or charging, without a
// break for this long.
inline constexpr std::uint32_t rearmMilliseconds = 60000;

// What the levels so far leave to remember: the warnings said and not yet due again, and since
// when the readings have been above each level and charging (a clock reading kept as 1 for 0;
// 0: not now).
struct BatteryMemory {
    bool lowSaid = false;
    bool criticalSaid = false;
    std::uint32_t aboveLowSince = 0;
    std::uint32_t aboveCriticalSince = 0;
    std::uint32_t chargingSince = 0;
};

struct BatteryVerdict {
    BatteryMemory memory;
    BatteryWarning warning = BatteryWarning::none;
};

// The warning due at one standard report's reading, taken at `now`, and what to remember from
// it. Nothing is due while the controller charges; a critical level that comes without a low one
// says only that it is critical.
BatteryVerdict judgeBattery(BatteryMemory memory, BatteryReading reading, std::uint32_t now);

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
