#pragma once

// The connection to the left Joy-Con over HIDAPI: the operations that the driver calls, in the
// order of their first call, and the one they share.

#include <cstdint>
#include <optional>

#include "controller/hid_handles.hpp"
#include "controller/reports.hpp"
#include "diagnostics/debug_event.hpp"

// The driver's function through which the connection reports its start-up events.
using StepDone = void (*)(DebugEvent event);

enum class SearchOutcome { notFound, openFailed, opened };

struct ControllerSearch {
    SearchOutcome outcome = SearchOutcome::notFound;
    ControllerHandle handle = nullptr;  // set when opened
};

DeviceList enumerateControllers();
ControllerSearch openJoyConL(DeviceList list, StepDone stepDone);
void initializeController(ControllerHandle handle, StepDone stepDone);
// The next standard full input report; none once the controller has gone away.
std::optional<InputReport> readStandardReport(ControllerHandle handle);
void showLamp(ControllerHandle handle, std::uint8_t value);
void releaseEnumeration(DeviceList list);
// Closes the handle when there is one and finalizes the HID library.
void closeController(ControllerHandle handle);

// Writes one subcommand output report (49 bytes); every call takes one packet number,
// whether or not the write succeeds, and nothing is retried.
void sendSubcommand(ControllerHandle handle, std::uint8_t subcommand, std::uint8_t argument);
