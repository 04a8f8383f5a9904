#pragma once

// The scripted world that the driver runs in during its tests: every collaborator operation and
// every platform call appends one line to `calls`, and answers from the script below.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/collaborators.hpp"
#include "platform/platform.hpp"

namespace fake {

struct World {
    std::vector<std::string> calls;

    // Script.
    Settings settings{};
    bool settingsFail = false;  // loadSettings ends the process with status 1
    bool logFail = false;       // openDebugLog ends the process with status 1
    SearchOutcome search = SearchOutcome::notFound;
    // When not empty: the outcome of each search in turn, in place of `search`; the last stays.
    std::vector<SearchOutcome> searches;
    bool keyboardReady = true;
    std::vector<InputReport> reports;  // handed out in order; the controller is lost after them
    // Poll steps that find nothing before the report of this index.
    std::map<std::size_t, int> pendingBefore;
    // The request from outside that comes while the report of this index is read.
    std::map<std::size_t, platform::OutsideRequest> requestAt;
    // What the system says of elevation; when scripted, each of its calls is recorded. Unscripted:
    // no foreground window, nothing known, nothing recorded.
    struct ElevationScript {
        platform::Elevation own = platform::Elevation::notElevated;
        std::vector<std::uintptr_t> windows;  // the foreground window at each ask; the last stays
        std::map<std::uintptr_t, platform::Elevation> windowElevation;  // unknown for any other
    };
    std::optional<ElevationScript> elevation;
    std::size_t nextWindow = 0;

    // State.
    std::size_t nextSearch = 0;
    std::size_t nextReport = 0;
    int pendingGiven = 0;  // before nextReport
    platform::OutsideRequest request = platform::OutsideRequest::none;
    std::uint32_t clock = 0;  // advanced by every sleep
};

World& world();
void reset();

// The handles the fakes give out; the calls name them "joyCon" and "list".
ControllerHandle joyCon();
DeviceList deviceList();

// The line of a report as recordRawPacket logs it: its index in the script, when it is that
// report unchanged.
std::string reportTag(const InputReport& report);

// Every call so far, one per line, after a "calls:\n" head.
std::string callsText();

}  // namespace fake
