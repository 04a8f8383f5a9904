#pragma once

// The debug display and the debug log: the operations that the driver calls, in the order of
// their first call, and the one seam that a fixed clock needs.

#include <cstdint>
#include <ctime>

#include "controller/hid_handles.hpp"
#include "controller/reports.hpp"
#include "diagnostics/debug_event.hpp"
#include "settings/settings.hpp"

// Ends the process with status 1 when the log cannot be opened.
void openDebugLog(const Settings& settings);
void printDeviceList(DeviceList list);
void reportEvent(DebugEvent event, std::int32_t value);
void recordRawPacket(const InputReport& report);
void closeDebugLog();
void waitForEnter();

// openDebugLog, with the run header's local time given instead of read from the calendar clock.
void openDebugLogAt(const Settings& settings, const std::tm& localTime);
