// Recording fakes of the driver's collaborator operations.

#include <algorithm>
#include <string>

#include "driver/collaborators.hpp"
#include "fakes/fake_world.hpp"
#include "platform/platform.hpp"

namespace {

using fake::world;

// The platform fakes append to the same list, so one text shows the order between collaborator
// operations and platform calls.
void record(std::string call) { world().calls.push_back(std::move(call)); }

// A wrong handle does not stop the fake; it shows up as a different word in the recorded line,
// which a comparison of the calls then catches.
std::string name(ControllerHandle handle) {
    if (handle == fake::joyCon()) return "joyCon";
    return handle == nullptr ? "null" : "other handle";
}

std::string name(DeviceList list) { return list == fake::deviceList() ? "list" : "other list"; }

// Only upArrowMode reaches the line, so settings that differ elsewhere record the same text.
std::string name(const Settings& settings) { return "upArrowMode=" + std::to_string(settings.upArrowMode); }

}  // namespace

Settings loadSettings(const char*) {
    record("loadSettings");
    if (world().settingsFail) platform::endProcess(1);
    return world().settings;
}

DeviceList enumerateControllers() {
    record("enumerateControllers");
    return fake::deviceList();
}

// Reports its events as the connection does: joyConFound once the entry is found, deviceOpen
// once the open call has returned.
ControllerSearch openJoyCon(DeviceList list, JoyCon joyCon, StepDone stepDone) {
    record(std::string(joyCon == JoyCon::left ? "openJoyConL " : "openJoyConR ") + name(list));
    fake::World& w = world();
    SearchOutcome outcome = w.search;
    if (!w.searches.empty()) outcome = w.searches[std::min(w.nextSearch++, w.searches.size() - 1)];
    switch (outcome) {
        case SearchOutcome::notFound: return {};
        case SearchOutcome::openFailed:
            stepDone(DebugEvent::joyConFound);
            return {SearchOutcome::openFailed, nullptr};
        case SearchOutcome::opened:
            stepDone(DebugEvent::joyConFound);
            stepDone(DebugEvent::deviceOpen);
            return {SearchOutcome::opened, fake::joyCon()};
    }
    return {};
}

// The call's own line is recorded before the steps are reported, so whatever stepDone records
// comes after it, in this fixed order.
void initializeController(ControllerHandle handle, StepDone stepDone) {
    record("initializeController " + name(handle));
    stepDone(DebugEvent::gyroEnabling);
    stepDone(DebugEvent::dataModeChange);
    stepDone(DebugEvent::lampOff);
}

ReportPoll readStandardReport(ControllerHandle handle) {
    record("readStandardReport " + name(handle));
    fake::World& w = world();
    // Raised only on the first poll for a report. With three pending polls before report 2, four
    // polls see index 2; without the pendingGiven test, a request that suspendProcess has cleared
    // would come back on the next one. Standing before the lost check, it also lets a request be
    // scripted at the index just past the last report.
    if (auto request = w.requestAt.find(w.nextReport); request != w.requestAt.end() && w.pendingGiven == 0)
        w.request = request->second;
    // The index does not move here, so later polls are lost as well, and an empty script is lost
    // at the first poll.
    if (w.nextReport == w.reports.size()) return {PollOutcome::lost, {}};
    // A count of 2 for report 0 gives two pending polls, then the report on the third.
    if (auto pending = w.pendingBefore.find(w.nextReport); pending != w.pendingBefore.end() &&
                                                           w.pendingGiven < pending->second) {
        ++w.pendingGiven;
        // Only sleeping advances the fake clock, so each pending poll costs one millisecond and
        // adds a "sleep 1" line.
        platform::sleepMilliseconds(1);
        return {PollOutcome::pending, {}};
    }
    // Back to zero so that the next report gets its own pending polls and its own request.
    w.pendingGiven = 0;
    return {PollOutcome::report, w.reports[w.nextReport++]};
}

// Not called while one controller is worn; the driver's tests wear one.
ReportPoll pollStandardReport(ControllerHandle handle) {
    record("pollStandardReport " + name(handle));
    return {PollOutcome::pending, {}};
}

void showLamp(ControllerHandle handle, std::uint8_t value) {
    record("showLamp " + name(handle) + " " + std::to_string(value));
}

void paceOutputReports(ControllerHandle handle) { record("paceOutputReports " + name(handle)); }

void enableRumble(ControllerHandle handle) { record("enableRumble " + name(handle)); }

bool sendRumble(ControllerHandle handle, const RumbleData& rumble) {
    record("sendRumble " + name(handle) + (rumble == neutralRumble ? " neutral" : " pulse"));
    return true;
}

void stopRumble(ControllerHandle handle) { record("stopRumble " + name(handle)); }

void releaseEnumeration(DeviceList list) { record("releaseEnumeration " + name(list)); }

void closeController(ControllerHandle handle) { record("closeController " + name(handle)); }

void closeControllerHandle(ControllerHandle handle) { record("closeControllerHandle " + name(handle)); }

void sendReinitializationCommand(ControllerHandle handle, ReinitializationCommand command, std::uint8_t lamp) {
    record("sendReinitializationCommand " + name(handle) + " " + std::string(toString(command)) + " " +
           std::to_string(lamp));
}

bool prepareKeyRecord(const Settings& settings) {
    record("prepareKeyRecord " + name(settings));
    return world().keyboardReady;
}

void pressKey(const Settings& settings) { record("pressKey " + name(settings)); }

void releaseKey(const Settings& settings) { record("releaseKey " + name(settings)); }

void pressRunKey(const Settings&) { record("pressRunKey"); }

void releaseRunKey(const Settings&) { record("releaseRunKey"); }

void moveStick(std::int32_t value) { record("moveStick " + std::to_string(value)); }

void keepConsoleOpenAtEnd() { record("keepConsoleOpenAtEnd"); }

void openDebugLog(const Settings& settings) {
    record("openDebugLog " + name(settings));
    if (world().logFail) platform::endProcess(1);
}

void printDeviceList(DeviceList list) { record("printDeviceList " + name(list)); }

void reportEvent(DebugEvent event, std::int32_t value) {
    record(std::string("reportEvent ") + toString(event) + " " + std::to_string(value));
}

void recordRawPacket(const InputReport& report, JoyCon joyCon) {
    record(std::string(joyCon == JoyCon::left ? "" : "right ") + "recordRawPacket " + fake::reportTag(report));
}

void recordConnectionGap(std::uint32_t milliseconds, JoyCon joyCon) {
    record(std::string(joyCon == JoyCon::left ? "" : "right ") + "recordConnectionGap " + std::to_string(milliseconds));
}

void flushDebugLog() { record("flushDebugLog"); }

void closeDebugLog() { record("closeDebugLog"); }

void waitForEnter() { record("waitForEnter"); }

// Records only how many values came; nothing is written and the paths are ignored.
SaveOutcome saveSettingsValues(std::span<const SettingsValue> values, const SettingsFilePaths&) {
    record("saveSettingsValues " + std::to_string(values.size()));
    return SaveOutcome::saved;
}
