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

}  // namespace sim
