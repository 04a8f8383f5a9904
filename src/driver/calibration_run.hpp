#pragma once

// The guided calibration (stepwright --calibrate): on the initialized controllers worn, the
// wearer is told to stand still, walk in place and jog in place, with a countdown on the console
// and the player lamps showing the phase; the values computed from the phases are shown, and
// written into the settings file once the run has ended and the wearer has answered with Enter.
// With the right Joy-Con alone or both worn (joyConMode 1 and 2), each controller's leg has its
// sign found too, and with both the values are those of the two legs' rules.

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "calibration/calibration.hpp"
#include "controller/hid_handles.hpp"
#include "controller/joy_con.hpp"
#include "driver/rumble_pulses.hpp"
#include "settings/settings.hpp"
#include "settings/settings_file.hpp"

struct CalibrationOffer {
    Calibration calibration;  // the values written: with both legs worn, those for the two legs' rules
    // The invert value found for each controller whose leg has its sign found (joyConMode 1: the
    // right one; 2: both); none in joyConMode 0, which writes no sign.
    std::optional<CalibratedValue> invertLeftSwing;
    std::optional<CalibratedValue> invertRightSwing;
    Settings before;  // the settings the run had
};

enum class CalibrationEnd {
    done,     // the phases gone through: `offer` is set
    request,  // an end asked for from outside
    lost,     // a controller went away: `lost` in the progress says which
};

// How far the phases have come, kept across the connections of one calibration: a phase that a
// loss broke off is gone through again on the next connection.
struct CalibrationProgress {
    std::array<CalibrationPhases, 2> phases;  // each controller's, in the order they are worn
    std::size_t phasesDone = 0;
    bool introduced = false;  // the calibration's introduction has been shown
    std::size_t lost = 0;     // at a loss: the controller that went away
};

// One controller worn, as the calibration reads it. `reading`: how its reports give its buttons
// and swing (the right Joy-Con's SL and SR are in a byte of their own); `eventValue`: what its
// events carry (which controller, with two).
struct CalibrationController {
    ControllerHandle handle;
    ReportReading reading;
    ConnectionRumble& rumble;
    std::int32_t eventValue = 0;
};

// The phases from the first one not done yet, then the values and what they would have done on
// them; the player lamps are put out at the end unless a controller went away. Every controller
// worn is read in each phase at once, its reports on the one clock of the phase, and shows the
// phase's lamps; SR held on any of them skips the jog, and a loss of any ends the phase. A
// controller is initialized again, as in a run, when it falls silent. With `rumble` on, a pulse
// on each marks each phase's countdown and the end of its reading.
CalibrationEnd guideCalibration(std::span<const CalibrationController> controllers, const Settings& settings,
                                CalibrationProgress& progress, std::optional<CalibrationOffer>& offer);

// Asks for Enter and writes the values found; any other answer, the end of the input or Ctrl+C
// leaves the file as it is. False when the values could not be written.
bool offerCalibration(const CalibrationOffer& offer, const SettingsFileNames& settingsFile);
