#pragma once

// The guided calibration (stepwright --calibrate): on an initialized controller, the wearer is
// told to stand still, walk in place and jog in place, with a countdown on the console and the
// player lamps showing the phase; the values computed from the phases are shown, and written into
// "setting.cfg" once the run has ended and the wearer has answered with Enter.

#include <optional>

#include "calibration/calibration.hpp"
#include "controller/hid_handles.hpp"
#include "driver/rumble_pulses.hpp"
#include "settings/settings.hpp"

struct CalibrationOffer {
    Calibration calibration;
    Settings before;  // the settings the run had
};

enum class CalibrationEnd {
    done,     // the phases gone through: `offer` is set
    request,  // an end asked for from outside
    lost,     // the controller went away
};

// The phases, then the values and what they would have done on them; the player lamps are put
// out at the end unless the controller went away. With `rumble` on, a pulse marks each phase's
// countdown and the end of its reading.
CalibrationEnd guideCalibration(ControllerHandle handle, const Settings& settings, ConnectionRumble& rumble,
                                std::optional<CalibrationOffer>& offer);

// Asks for Enter and writes the values found; any other answer, the end of the input or Ctrl+C
// leaves the file as it is. False when the values could not be written.
bool offerCalibration(const CalibrationOffer& offer);
