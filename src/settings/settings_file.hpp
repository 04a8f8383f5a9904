#pragma once

// The fixed name of the settings file, resolved against the working directory.
inline constexpr const char* settingsFileName = "setting.cfg";
