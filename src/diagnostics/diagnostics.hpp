#pragma once

// The debug display and the debug log: the operations that the driver calls, in the order of
// their first call, and the seams that a fixed clock and the console's circumstances need.

#include <cstdint>
#include <ctime>

#include "controller/hid_handles.hpp"
#include "controller/reports.hpp"
#include "events/debug_event.hpp"
#include "platform/platform.hpp"
#include "settings/settings.hpp"

// Called once the console is set up: every later end of the process waits for Enter when the
// program runs in a console window of its own, which would close with it.
void keepConsoleOpenAtEnd();
// Ends the process with status 1 when the log cannot be opened.
void openDebugLog(const Settings& settings);
void printDeviceList(DeviceList list);
void reportEvent(DebugEvent event, std::int32_t value);
// A right Joy-Con's report is told from a left one's by a mark before its bytes; a log of the
// left one alone reads as it always has.
void recordRawPacket(const InputReport& report, JoyCon joyCon = JoyCon::left);
// Between the raw packet lines of two connections: the time without a controller, so that a
// replay of the log can place the later reports in time.
void recordConnectionGap(std::uint32_t milliseconds, JoyCon joyCon = JoyCon::left);
// Writes out what the log holds so far, for a run that is about to be stopped from outside.
void flushDebugLog();
void closeDebugLog();
void waitForEnter();

// openDebugLog, with the run header's local time given instead of read from the calendar clock.
void openDebugLogAt(const Settings& settings, const std::tm& localTime);

// Whether the process waits for Enter before it ends: only on a console window that closes with
// it and that the user both reads and types in (a console without a window is seen by nobody),
// and not when the debug display's prompt has already waited.
bool closingPauseDue(const platform::ConsoleAttachment& console, bool enterPromptShown);

// Whether the debug display's Enter prompt reads its character: not from a console that has no
// window, where nobody could type it.
bool enterPromptWaits(const platform::ConsoleAttachment& console);

// The wait at the end of the process on a console in these circumstances: the closing prompt,
// then one character read, when closingPauseDue says so.
void waitBeforeClosing(const platform::ConsoleAttachment& console);
