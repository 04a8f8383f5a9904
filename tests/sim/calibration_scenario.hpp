#pragma once

// The guided calibration's minute as a scenario of the simulated controller, as the wearer
// follows the prompts: each phase after its 3 s countdown, one report every 15 ms.

#include <string>

#include "sim/scenario_lines.hpp"

namespace sim {

// `count` strides of `reports` reports: a lift of `peak` for 5 reports, the leg swinging back for
// 5, then rest; with these buttons held throughout.
inline std::string calibrationStrides(int count, int reports, int peak, int buttons = 0) {
    const std::string held = buttons != 0 ? " buttons=" + std::to_string(buttons) : "";
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "report swing=" + std::to_string(peak) + held + " count=5\n";
        text += "report swing=-500" + held + " count=5\n";
        text += "report swing=0" + held + " count=" + std::to_string(reports - 10) + "\n";
    }
    return text;
}

// Standing 8 s with a sway of 150 every 705 ms, walking in place 23 s with a lift of 2400 every
// 1005 ms, then jogging in place 13 s with a lift of 2600 every 600 ms, or SR held through the
// jog's countdown instead; the leg at rest after it.
inline std::string calibrationScenario(bool skipJog) {
    std::string text = leftJoyCon() + "interval 15\n";
    text += calibrationStrides(12, 47, 150);
    text += calibrationStrides(23, 67, 2400);
    text += skipJog ? calibrationStrides(10, 40, 0, buttonSr) : calibrationStrides(22, 40, 2600);
    return text + "report count=400\n";
}

}  // namespace sim
