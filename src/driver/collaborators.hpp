#pragma once

// The operations through which the driver reaches the other subsystems, in the order of their
// first call. Each is implemented by its subsystem; the tests of the driver link recording fakes.

#include <cstdint>
#include <optional>

#include <hidapi.h>

#include "controller/reports.hpp"
#include "diagnostics/debug_event.hpp"
#include "settings/settings.hpp"

using DeviceList = hid_device_info*;     // every HID device, taken once at start-up
using ControllerHandle = hid_device*;    // the open left Joy-Con

// The driver's function through which the controller connection reports its start-up events.
using StepDone = void (*)(DebugEvent event);

enum class SearchOutcome { notFound, openFailed, opened };

struct ControllerSearch {
    SearchOutcome outcome = SearchOutcome::notFound;
    ControllerHandle handle = nullptr;  // set when opened
};

// Settings file. Prints its message and ends the process with status 1 on any error.
Settings loadSettings();

// Controller connection.
DeviceList enumerateControllers();
ControllerSearch openJoyConL(DeviceList list, StepDone stepDone);
void initializeController(ControllerHandle handle, StepDone stepDone);
// The next standard full input report; none once the controller has gone away.
std::optional<InputReport> readStandardReport(ControllerHandle handle);
void showLamp(ControllerHandle handle, std::uint8_t value);
void releaseEnumeration(DeviceList list);
// Closes the handle when there is one and finalizes the HID library.
void closeController(ControllerHandle handle);

// Key injector. prepareKeyRecord tells whether the desktop keyboard can take key events.
bool prepareKeyRecord();
void pressKey(const Settings& settings);
void releaseKey(const Settings& settings);

// Diagnostics. openDebugLog ends the process with status 1 when the log cannot be opened.
void openDebugLog(const Settings& settings);
void printDeviceList(DeviceList list);
void reportEvent(DebugEvent event, std::int32_t value);
void recordRawPacket(const InputReport& report);
void closeDebugLog();
void waitForEnter();
