#pragma once

#include "settings/settings_file.hpp"

// Runs the program from the first console text to the exit status: 0 after a normal end or
// when no controller is found; 1 when the controller cannot be used or goes away. Settings and
// log-file errors end the process with status 1 before this returns.
// A walk is the program's normal run; a calibration guides the wearer through the phases of
// the calibration instead of the main loop, and offers to write the values it found into
// `settingsFile`, the file that the settings are read from.
enum class RunMode { walk, calibrate };

int runStepwright(RunMode mode = RunMode::walk, const SettingsFileNames& settingsFile = SettingsFileNames());
