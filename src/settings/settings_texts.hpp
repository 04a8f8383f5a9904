#pragma once

// The console messages of the settings file, exactly as printed. Each ends the process.

#include <string_view>

namespace settingsTexts {

// Printed without a line feed.
inline constexpr std::string_view fileError = "setting file error";
inline constexpr std::string_view lineTooLong = "Config data too long error\n";
inline constexpr std::string_view parseError = "Config parse error\n";

inline constexpr std::string_view incorrectUpArrowMode = "setting.cfg: Incorrect upArrowMode value.\n";
inline constexpr std::string_view incorrectPrsKeyTime = "setting.cfg: Incorrect prsKeyTime value.\n";
inline constexpr std::string_view incorrectLegUpThreshold = "setting.cfg: Incorrect legUpThreshold value.\n";
inline constexpr std::string_view incorrectDebugDisplay = "setting.cfg: Incorrect debugDisplay value.\n";
inline constexpr std::string_view incorrectDebugLog = "setting.cfg: Incorrect debugLog value.\n";
inline constexpr std::string_view incorrectRunKeyTime = "setting.cfg: Incorrect runKeyTime value.\n";
inline constexpr std::string_view incorrectAutoReconnect = "setting.cfg: Incorrect autoReconnect value.\n";
inline constexpr std::string_view incorrectAdaptiveDetection = "setting.cfg: Incorrect adaptiveDetection value.\n";
inline constexpr std::string_view incorrectScanCodeMode = "setting.cfg: Incorrect scanCodeMode value.\n";
inline constexpr std::string_view incorrectGamepadMode = "setting.cfg: Incorrect gamepadMode value.\n";
inline constexpr std::string_view incorrectJoyConMode = "setting.cfg: Incorrect joyConMode value.\n";
inline constexpr std::string_view incorrectInvertLeftSwing = "setting.cfg: Incorrect invertLeftSwing value.\n";
inline constexpr std::string_view incorrectInvertRightSwing = "setting.cfg: Incorrect invertRightSwing value.\n";
inline constexpr std::string_view incorrectGamepadWalkStride = "setting.cfg: Incorrect gamepadWalkStride value.\n";
// Also for a running stride that is not shorter than the walking one.
inline constexpr std::string_view incorrectGamepadRunStride = "setting.cfg: Incorrect gamepadRunStride value.\n";
inline constexpr std::string_view incorrectRumble = "setting.cfg: Incorrect rumble value.\n";

}  // namespace settingsTexts
