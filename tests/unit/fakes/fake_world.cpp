/*
 * Keeps the single world that the fakes script from and record into, and hands out the addresses
 * of two static objects as the controller handle and device list that tests recognise.
 */
#include "fakes/fake_world.hpp"

#include <hidapi.h>

namespace fake {

namespace {

World theWorld;
int joyConObject = 0;
hid_device_info deviceListObject{};

bool sameReport(const InputReport& a, const InputReport& b) {
    return a.buffer == b.buffer && a.buttons == b.buttons && a.legSwing == b.legSwing;
}

}  // namespace

World& world() { return theWorld; }

void reset() { theWorld = World{}; }

ControllerHandle joyCon() { return reinterpret_cast<ControllerHandle>(&joyConObject); }

DeviceList deviceList() { return &deviceListObject; }

std::string reportTag(const InputReport& report) {
    // The first match wins, so equal reports in a script share the lowest index.
    for (std::size_t i = 0; i < theWorld.reports.size(); ++i)
        if (sameReport(report, theWorld.reports[i])) return "#" + std::to_string(i);
    return "unknown report";
}

std::string callsText() {
    std::string text = "calls:\n";
    for (const std::string& call : theWorld.calls) text += call + "\n";
    return text;
}

}  // namespace fake
