#pragma once

// "setting.cfg": its fixed name and the operation that the driver calls.

#include "settings/settings.hpp"

// The fixed name of the settings file, resolved against the working directory.
inline constexpr const char* settingsFileName = "setting.cfg";

// The file read, or created from the template when there is none, and parsed. Prints its
// message and ends the process with status 1 on any error.
Settings loadSettings();
