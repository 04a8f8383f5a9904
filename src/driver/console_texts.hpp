#pragma once

// The console texts that the driver prints itself, as Shift_JIS bytes (code page 932).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "controller/joy_con.hpp"

namespace consoleTexts {

extern const std::array<std::string_view, 5> banner;  // each line 24 columns wide
extern const std::string_view initializing;
extern const std::string_view initializeComplete;
extern const std::array<std::string_view, 11> instructions;
// joyConMode 1 and 2: the right Joy-Con alone, and both.
extern const std::array<std::string_view, 11> instructionsRight;
extern const std::array<std::string_view, 11> instructionsBoth;
const std::array<std::string_view, 11>& instructionsFor(std::int32_t joyConMode);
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

// The texts above that name the controller, for each of the two.
struct ControllerTexts {
    std::string_view notFound;
    std::string_view cannotOpen;
    std::string_view connectionLost;
    std::string_view waiting;
    std::string_view connected;
    std::string_view batteryLow;
    std::string_view batteryCritical;
    std::string_view batteryProbablyEmpty;
};
// The right Joy-Con's: the left one's with Joy-Con(R) for Joy-Con(L).
extern const std::string_view notFoundR;
extern const std::string_view cannotOpenR;
extern const std::string_view connectionLostR;
extern const std::string_view waitingR;
extern const std::string_view connectedR;
extern const std::string_view batteryLowR;
extern const std::string_view batteryCriticalR;
extern const std::string_view batteryProbablyEmptyR;
extern const ControllerTexts leftJoyConTexts;
extern const ControllerTexts rightJoyConTexts;
const ControllerTexts& controllerTexts(JoyCon joyCon);

// The banner line of a version: "|        v1.0.0        |\n", centred between the bars.
std::string versionLine(std::string_view version);

}  // namespace consoleTexts
