#pragma once

// The console texts that the driver prints itself, as Shift_JIS bytes (code page 932).

#include <array>
#include <string>
#include <string_view>

namespace consoleTexts {

extern const std::array<std::string_view, 5> banner;  // each line 24 columns wide
extern const std::string_view initializing;
extern const std::string_view initializeComplete;
extern const std::array<std::string_view, 11> instructions;
extern const std::string_view notFound;
extern const std::string_view cannotOpen;
extern const std::string_view connectionLost;
// With autoReconnect: while there is no controller, and once a lost one is back.
extern const std::string_view waiting;
extern const std::string_view connected;
// The battery: come down to low, to critical, and after "connection lost" when it was critical
// within the last minute.
extern const std::string_view batteryLow;
extern const std::string_view batteryCritical;
extern const std::string_view batteryProbablyEmpty;
// Once a run, at a key-down while the window in the foreground belongs to an elevated process.
extern const std::string_view gameRunsElevated;

// The banner line of a version: "|        v1.0.0        |\n", centred between the bars.
std::string versionLine(std::string_view version);

}  // namespace consoleTexts
