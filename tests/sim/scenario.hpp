#pragma once

// A scenario of the simulated Joy-Cons, read from its text file: the devices that the
// enumeration lists, whether opening fails, and each device's timeline of input reports and of
// its disconnect. Shared by every player of scenarios (the simulated HIDAPI, the virtual device
// of the real-kernel tests), so that all of them read a file the same way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One record of the enumeration, in file order. An absent string is none.
struct ScenarioDevice {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> serial;
};

enum class TimelineKind { report, disconnect };

// One point of the timeline. `at` is the time at which it becomes available, in milliseconds
// after the timeline's start (the switch to non-blocking reads); the points come in file
// order, and `at` never decreases along them.
struct TimelinePoint {
    TimelineKind kind = TimelineKind::report;
    std::int64_t at = 0;
    int index = 0;                    // a report's 0-based index among the script's reports
    std::vector<std::uint8_t> bytes;  // a report's bytes: 48 for `report`, 1-64 for `raw`
};

// The controller back after a disconnect: listed again `after` ms after the disconnect took
// effect, with a timeline of its own that starts when its new handle reads non-blocking.
struct Reappearance {
    std::int64_t after = 0;
    std::vector<TimelinePoint> timeline;  // as Timeline::points
};

// One device's timeline: the directives before the first `controller` line, or those after a
// `controller` line that names the device. Report indexes count the reports of this timeline.
struct Timeline {
    std::size_t device = 0;  // the device record's 0-based place among the `device` lines
    // Enumerations made earlier than this many ms after the first HIDAPI call do not list it.
    std::int64_t appearAfter = 0;
    // Ends with the first disconnect, if there is one: later reports never become available,
    // unless a reappearance follows it.
    std::vector<TimelinePoint> points;
    // In file order, each after the disconnect that ends the timeline before it.
    std::vector<Reappearance> reappearances;
};

struct Scenario {
    std::vector<ScenarioDevice> devices;
    bool openFails = false;
    // The first is the first device record's, played as well by every record that no
    // `controller` line names (in a scenario without one, by every record, as one device);
    // then one per device record named by a `controller` line, in the order of first naming.
    std::vector<Timeline> timelines{Timeline{}};

    // The place in `timelines` of the timeline that the device record at `device` plays.
    std::size_t timelineOf(std::size_t device) const;
    // The product id that trace lines of this timeline's handles carry; none for the first.
    std::optional<std::uint16_t> traceTag(std::size_t timeline) const;
};

// A parsed scenario, or the message "sim: <file>:<line>: <what is wrong>" (no line feed).
struct ScenarioResult {
    std::optional<Scenario> scenario;
    std::string error;
};

// `fileName` only names the file in messages.
ScenarioResult parseScenario(std::string_view text, std::string_view fileName);

// Reads and parses the file at `path`; a file that cannot be read is an error of line 0.
ScenarioResult loadScenario(const std::string& path);

}  // namespace sim
