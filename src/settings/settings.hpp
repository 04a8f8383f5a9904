#pragma once

#include <cstdint>

// The settings of "setting.cfg". A key that the file does not set stays 0.
struct Settings {
    std::int32_t upArrowMode = 0;     // 0: the W key; any other value: the Up arrow key
    std::int32_t prsKeyTime = 0;      // milliseconds the key stays down after the last lift
    std::int32_t legUpThreshold = 0;  // legSwing above which the leg counts as lifted
    std::int32_t debugDisplay = 0;    // 0 or 1
    std::int32_t debugLog = 0;        // 0, 1 or 2
    std::int32_t runKeyTime = 0;      // lifts at most this many milliseconds apart hold the run key
                                      // down too; 0: no run key
    std::int32_t autoReconnect = 0;   // 0 or 1: wait for the controller, and for it again after a loss
    std::int32_t adaptiveDetection = 0;  // 0: lifts over legUpThreshold; 1: the detector that learns
                                         // the wearer's swings and stride
    std::int32_t scanCodeMode = 0;    // 0: virtual-key events; 1: scan codes of the layout; 2: scan
                                      // codes of the key's place on a US keyboard (Windows)
    std::int32_t gamepadMode = 0;     // 0: the keys; 1: a virtual gamepad's left stick (Linux)
    // With gamepadMode 1, the strides at which the stick is pushed half way (walking) and all the
    // way (running), in milliseconds; 0: the defaults below. The running one is the shorter.
    std::int32_t gamepadWalkStride = 0;
    std::int32_t gamepadRunStride = 0;
    std::int32_t rumble = 0;          // 0 or 1: short rumble pulses tell what the lamp shows
    std::int32_t joyConMode = 0;        // 0: the left Joy-Con alone; 1: the right Joy-Con alone; 2: both,
                                        // the left on the left thigh and the right on the right thigh
    // 1: the leg swing of that controller read with the other sign, for a controller worn the
    // other way round than the README shows (or the right Joy-Con alone on the left leg)
    std::int32_t invertLeftSwing = 0;
    std::int32_t invertRightSwing = 0;
};

// The strides of real walks and runs (a thigh's gyroscope, one lift per stride of that leg): about
// 0.92 s walking and 0.55 s running.
inline constexpr std::int32_t defaultGamepadWalkStride = 920;
inline constexpr std::int32_t defaultGamepadRunStride = 550;

// The two strides of the stick, as set or by default.
inline std::int32_t stickWalkStride(const Settings& settings) {
    return settings.gamepadWalkStride != 0 ? settings.gamepadWalkStride : defaultGamepadWalkStride;
}
inline std::int32_t stickRunStride(const Settings& settings) {
    return settings.gamepadRunStride != 0 ? settings.gamepadRunStride : defaultGamepadRunStride;
}
