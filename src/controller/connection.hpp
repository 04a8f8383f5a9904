#pragma once

// The connection to a Joy-Con over HIDAPI: the operations that the driver calls, in the
// order of their first call, and the one they share.

#include <cstdint>

#include "controller/hid_handles.hpp"
#include "controller/joy_con.hpp"
#include "controller/reinitialization.hpp"
#include "controller/reports.hpp"
#include "controller/rumble.hpp"
#include "events/debug_event.hpp"

// The driver's function through which the connection reports its start-up events.
using StepDone = void (*)(DebugEvent event);

enum class SearchOutcome { notFound, openFailed, opened };

// One step of the poll for the next standard full input report: the report, nothing yet (the
// step has read once and paused 1 ms, and the driver has the thread until the next step), or
// the controller gone.
enum class PollOutcome { report, pending, lost };

struct ReportPoll {
    PollOutcome outcome = PollOutcome::pending;
    InputReport report{};  // for report
};

struct ControllerSearch {
    SearchOutcome outcome = SearchOutcome::notFound;
    ControllerHandle handle = nullptr;  // set when opened
};

DeviceList enumerateControllers();
// Opens the first Joy-Con of this kind that the list holds.
ControllerSearch openJoyCon(DeviceList list, JoyCon joyCon, StepDone stepDone);
inline ControllerSearch openJoyConL(DeviceList list, StepDone stepDone) { return openJoyCon(list, JoyCon::left, stepDone); }
void initializeController(ControllerHandle handle, StepDone stepDone);
ReportPoll readStandardReport(ControllerHandle handle);
// One read without the pause: for a poll step that reads another controller after this one.
ReportPoll pollStandardReport(ControllerHandle handle);
// For a controller that is there but has stopped sending standard reports (it fell back to
// another report mode): one command of its initialization again, at once (the caller gives each
// its pause, see Reinitialization); the lamp command with this value. No event is reported and
// reads stay non-blocking.
void sendReinitializationCommand(ControllerHandle handle, ReinitializationCommand command, std::uint8_t lamp);
void showLamp(ControllerHandle handle, std::uint8_t value);

// rumble 1: from here on, every output report to this controller comes at least
// outputSpacingMilliseconds after the one before it: a subcommand waits out the rest (at most that
// long), a rumble report is not written. Without it a controller's reports are written at once, as
// they always were. Ends when the handle is closed.
void paceOutputReports(ControllerHandle handle);
// rumble 1: the motor on, once the last command has had its pause.
void enableRumble(ControllerHandle handle);
// One rumble output report, unless the controller's pacer holds it back: false then, and nothing
// is written. Like a subcommand, it takes a packet number when written.
bool sendRumble(ControllerHandle handle, const RumbleData& rumble);
// The motor stopped: the neutral frame, PulseTrain::neutralFrames times, each when the pacer lets it.
void stopRumble(ControllerHandle handle);
void releaseEnumeration(DeviceList list);
// Closes the handle of a controller that went away, when there is one; the library stays.
void closeControllerHandle(ControllerHandle handle);
// Closes the handle when there is one and finalizes the HID library.
void closeController(ControllerHandle handle);

// Writes one subcommand output report (49 bytes); every call takes one packet number,
// whether or not the write succeeds, and nothing is retried.
void sendSubcommand(ControllerHandle handle, std::uint8_t subcommand, std::uint8_t argument);
