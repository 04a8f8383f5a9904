#include "controller/connection.hpp"

#include <hidapi.h>

#include <array>

#include "platform/platform.hpp"

namespace {

constexpr unsigned short nintendoVendorId = 0x057E;

constexpr std::uint8_t gyroOn = 0x01;
constexpr std::uint8_t allLampsOff = 0x00;

// The poll neither spins nor blocks in the library.
constexpr std::uint32_t pollPauseMilliseconds = 1;

// The pacers of the controllers whose output reports are paced (rumble 1): one for each
// connection a run can hold at once.
struct PacedController {
    ControllerHandle handle = nullptr;
    OutputPacer pacer;
};
std::array<PacedController, 2> pacedControllers{};

OutputPacer* pacerOf(ControllerHandle handle) {
    if (handle == nullptr) return nullptr;
    for (PacedController& paced : pacedControllers)
        if (paced.handle == handle) return &paced.pacer;
    return nullptr;
}

// Every output report to a controller goes out here.
void writeReport(ControllerHandle handle, const ReportBuffer& report) {
    hid_write(handle, report.data(), outputReportLength);
    if (OutputPacer* pacer = pacerOf(handle)) pacer->wrote(platform::clockMilliseconds());
}

// A subcommand is not held back: it waits what is left of the spacing.
void waitForPacer(ControllerHandle handle) {
    const OutputPacer* pacer = pacerOf(handle);
    if (pacer == nullptr) return;
    const std::uint32_t wait = pacer->waitAt(platform::clockMilliseconds());
    if (wait > 0) platform::sleepMilliseconds(wait);
}

bool isJoyCon(const hid_device_info& device, JoyCon joyCon) {
    return device.product_id == productIdOf(joyCon) && device.vendor_id == nintendoVendorId;
}

// The motion sensor on and the standard full report mode, each command given its time.
void selectStandardReports(ControllerHandle handle, StepDone stepDone) {
    sendSubcommand(handle, enableGyro, gyroOn);
    stepDone(DebugEvent::gyroEnabling);
    platform::sleepMilliseconds(commandPauseMilliseconds);

    sendSubcommand(handle, setDataMode, standardReportId);
    stepDone(DebugEvent::dataModeChange);
    platform::sleepMilliseconds(commandPauseMilliseconds);
}

}  // namespace

DeviceList enumerateControllers() { return hid_enumerate(0, 0); }

ControllerSearch openJoyCon(DeviceList list, JoyCon joyCon, StepDone stepDone) {
    for (const hid_device_info* device = list; device != nullptr; device = device->next) {
        if (!isJoyCon(*device, joyCon)) continue;
        stepDone(DebugEvent::joyConFound);
        ControllerHandle handle = hid_open(device->vendor_id, device->product_id, device->serial_number);
        // A device that is listed but cannot be opened (no access, gone meanwhile) is not
        // reported as open: nothing after this could use it.
        if (handle == nullptr) return {SearchOutcome::openFailed, nullptr};
        stepDone(DebugEvent::deviceOpen);
        return {SearchOutcome::opened, handle};
    }
    return {SearchOutcome::notFound, nullptr};
}

void initializeController(ControllerHandle handle, StepDone stepDone) {
    selectStandardReports(handle, stepDone);
    sendSubcommand(handle, setLamp, allLampsOff);
    stepDone(DebugEvent::lampOff);

    hid_set_nonblocking(handle, 1);
}

// Runs at every poll step: it stays off the heap.
ReportPoll pollStandardReport(ControllerHandle handle) {
    // Cleared at every step, so that a read which delivers nothing never passes an earlier
    // report off as a new one, and a short report carries zeros, not an older report's bytes,
    // past the length delivered.
    ReportBuffer buffer{};
    const int delivered = hid_read(handle, buffer.data(), inputReadLength);
    // -1: the controller went away (unplugged, switched off, out of range).
    if (delivered < 0) return {PollOutcome::lost, {}};
    if (delivered > 0 && buffer[0] == standardReportId) return {PollOutcome::report, decodeInputReport(buffer)};
    return {PollOutcome::pending, {}};
}

ReportPoll readStandardReport(ControllerHandle handle) {
    const ReportPoll poll = pollStandardReport(handle);
    if (poll.outcome == PollOutcome::pending) platform::sleepMilliseconds(pollPauseMilliseconds);
    return poll;
}

// The commands of the first initialization, the lamp as it was last asked; reads are
// non-blocking already.
void sendReinitializationCommand(ControllerHandle handle, ReinitializationCommand command, std::uint8_t lamp) {
    switch (command) {
        case ReinitializationCommand::none: break;
        case ReinitializationCommand::motionSensor: sendSubcommand(handle, enableGyro, gyroOn); break;
        case ReinitializationCommand::reportMode: sendSubcommand(handle, setDataMode, standardReportId); break;
        case ReinitializationCommand::vibration: sendSubcommand(handle, enableVibration, 0x01); break;
        case ReinitializationCommand::lamp: sendSubcommand(handle, setLamp, lamp); break;
    }
}

void showLamp(ControllerHandle handle, std::uint8_t value) { sendSubcommand(handle, setLamp, value); }

void paceOutputReports(ControllerHandle handle) {
    if (handle == nullptr || pacerOf(handle) != nullptr) return;
    for (PacedController& paced : pacedControllers) {
        if (paced.handle != nullptr) continue;
        paced = {handle, OutputPacer(true)};
        return;
    }
}

void enableRumble(ControllerHandle handle) {
    platform::sleepMilliseconds(commandPauseMilliseconds);
    sendSubcommand(handle, enableVibration, 0x01);
}

bool sendRumble(ControllerHandle handle, const RumbleData& rumble) {
    const OutputPacer* pacer = pacerOf(handle);
    if (pacer != nullptr && pacer->waitAt(platform::clockMilliseconds()) > 0) return false;
    writeReport(handle, buildRumbleReport(rumble));
    return true;
}

void stopRumble(ControllerHandle handle) {
    for (std::size_t i = 0; i < PulseTrain::neutralFrames; ++i) {
        waitForPacer(handle);
        writeReport(handle, buildRumbleReport(neutralRumble));
    }
}

void releaseEnumeration(DeviceList list) {
    if (list != nullptr) hid_free_enumeration(list);
}

void sendSubcommand(ControllerHandle handle, std::uint8_t subcommand, std::uint8_t argument) {
    waitForPacer(handle);
    writeReport(handle, buildSubcommandReport(subcommand, argument));
}

void closeControllerHandle(ControllerHandle handle) {
    if (handle == nullptr) return;
    for (PacedController& paced : pacedControllers)
        if (paced.handle == handle) paced = {};
    hid_close(handle);
}

void closeController(ControllerHandle handle) {
    closeControllerHandle(handle);
    hid_exit();
}
