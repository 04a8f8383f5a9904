#pragma once

// The guided calibration (stepwright --calibrate): on an initialized controller, the wearer is
// told to stand still, walk in place and jog in place, with a countdown on the console and the
// player lamps showing the phase; the values computed from the phases are shown, and written into
// the settings file once the run has ended and the wearer has answered with Enter.

#include <cstddef>
#include <optional>

#include "calibration/calibration.hpp"
#include "controller/hid_handles.hpp"
#include "controller/joy_con.hpp"
#include "driver/rumble_pulses.hpp"
#include "settings/settings.hpp"
#include "settings/settings_file.hpp"

struct CalibrationOffer {
    Calibration calibration;
    Settings before;  // the settings the run had
};

enum class CalibrationEnd {
    done,     // the phases gone through: `offer` is set
    request,  // an end asked for from outside
    lost,     // the controller went away
};

// How far the phases have come, kept across the connections of one calibration: a phase that a
// loss broke off is gone through again on the next connection.
struct CalibrationProgress {
    CalibrationPhases phases;
    std::size_t phasesDone = 0;
    bool introduced = false;  // the calibration's introduction has been shown
};

// The phases from the first one not done yet, then the values and what they would have done on
// them; the player lamps are put out at the end unless the controller went away. The controller
// is initialized again, as in a run, when it falls silent. With `rumble` on, a pulse marks each
// phase's countdown and the end of its reading. `reading`: how this controller's reports give its
// buttons and swing (the right Joy-Con's SL and SR are in a byte of their own).
CalibrationEnd guideCalibration(ControllerHandle handle, ReportReading reading, const Settings& settings,
                                ConnectionRumble& rumble,
                                CalibrationProgress& progress,
                                std::optional<CalibrationOffer>& offer);

// Asks for Enter and writes the values found; any other answer, the end of the input or Ctrl+C
// leaves the file as it is. False when the values could not be written.
bool offerCalibration(const CalibrationOffer& offer, const SettingsFileNames& settingsFile);
