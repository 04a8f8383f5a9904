#pragma once

// The guided calibration's minute as a scenario of the simulated controller, as the wearer
// follows the prompts: each phase after its 3 s countdown, one report every 15 ms.

#include <string>

#include "sim/scenario_lines.hpp"

namespace sim {

// How the worn controller's reports carry the minute: the left Joy-Con's, or the right one's, whose
// SL and SR are in a byte of their own and whose raw swing reads the other way round.
struct CalibrationWearing {
    const char* buttonField = "buttons";
    int swingSign = 1;
};
inline constexpr CalibrationWearing onTheRightJoyCon{"right", -1};

// `count` strides of `reports` reports: a lift of `peak` for 5 reports, the leg swinging back for
// 5, then rest; with these buttons held throughout.
inline std::string calibrationStrides(int count, int reports, int peak, int buttons = 0,
                                      CalibrationWearing wearing = {}) {
    const std::string held =
        buttons != 0 ? std::string(" ") + wearing.buttonField + "=" + std::to_string(buttons) : "";
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "report swing=" + std::to_string(wearing.swingSign * peak) + held + " count=5\n";
        text += "report swing=" + std::to_string(wearing.swingSign * -500) + held + " count=5\n";
        text += "report swing=0" + held + " count=" + std::to_string(reports - 10) + "\n";
    }
    return text;
}

// Standing 8 s with a sway of 150 every 705 ms, walking in place 23 s with a lift of 2400 every
// 1005 ms, then jogging in place 13 s with a lift of 2600 every 600 ms, or SR held through the
// jog's countdown instead; the leg at rest after it. On the left Joy-Con, or with
// `onTheRightJoyCon` on the right one alone.
inline std::string calibrationScenario(bool skipJog, CalibrationWearing wearing = {}) {
    const bool right = std::string(wearing.buttonField) == "right";
    std::string text = (right ? rightJoyCon() : leftJoyCon()) + "interval 15\n";
    text += calibrationStrides(12, 47, 150, 0, wearing);
    text += calibrationStrides(23, 67, 2400, 0, wearing);
    text += skipJog ? calibrationStrides(10, 40, 0, buttonSr, wearing) : calibrationStrides(22, 40, 2600, 0, wearing);
    return text + "report count=400\n";
}

// `count` strides of a walk in place as a thigh swings in it, `reports` reports each: raised
// forward at `peak` for 5 reports, lowered back for 8 at 5/8 of it (the thigh back where it
// rested), then at rest; `sign` is the controller's raw sign of a forward swing. With these
// buttons (in `field`'s byte) held throughout.
inline std::string inPlaceStrides(int count, int reports, int peak, int sign, int buttons = 0,
                                  const char* field = "buttons") {
    const std::string held = buttons != 0 ? std::string(" ") + field + "=" + std::to_string(buttons) : "";
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "report swing=" + std::to_string(sign * peak) + held + " count=5\n";
        text += "report swing=" + std::to_string(-sign * peak * 5 / 8) + held + " count=8\n";
        text += "report swing=0" + held + " count=" + std::to_string(reports - 13) + "\n";
    }
    return text;
}

// One leg's minute, as calibrationScenario's, in strides of a walk in place: standing 8 s with a
// sway of 150 every 705 ms, walking in place 23 s with a raise of `peak` every 1005 ms, jogging
// 13 s with one of `peak` + 200 every 600 ms; the leg at rest after it.
inline std::string inPlaceMinute(int peak, int sign) {
    return inPlaceStrides(12, 47, 150, sign) + inPlaceStrides(23, 67, peak, sign) +
           inPlaceStrides(22, 40, peak + 200, sign) + "report count=400\n";
}

// The raw sign of a forward swing of each controller worn as the README shows (the right one the
// mirror image of the left), and of one worn the other way round.
inline constexpr int leftForward = 1;
inline constexpr int rightForward = -1;

// Both legs' minute (joyConMode 2), each controller on its own timeline: the left leg raised to
// 2400, the right one to 2100, its timeline 300 ms later (and its handle's later still), so that
// the legs alternate. `leftSign` and `rightSign`: each controller's raw sign of a forward swing.
inline std::string bothLegsCalibrationScenario(int leftSign = leftForward, int rightSign = rightForward) {
    return leftJoyCon() + rightJoyCon() + "interval 15\n" + inPlaceMinute(2400, leftSign) + rightTimeline() +
           "interval 15\nreport count=20\n" + inPlaceMinute(2100, rightSign);
}

}  // namespace sim
