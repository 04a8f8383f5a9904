#pragma once

// The virtual gamepad of gamepadMode 1: a pad with the usual buttons and two sticks, of which the
// program moves one axis, the left stick's Y. On Linux it is a uinput device; Windows has no
// virtual gamepad without a driver of its own, which this program does not use. The test build
// links a recording gamepad in its place.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The axis's reach each way from the centre; negative is forward (pushed away from the player).
inline constexpr std::int32_t gamepadAxisReach = 32767;

// Makes the virtual gamepad, once. `exists` is false where there is none to make (Windows); on
// failure `reason` says what failed and `hint` (lines ending in a line feed, or empty) what fixes it.
struct GamepadSetup {
    bool ready = false;
    bool exists = true;
    std::string reason;
    std::string_view hint;
};
GamepadSetup prepareGamepad();

// Sets the left stick's Y axis to `value` (-gamepadAxisReach to gamepadAxisReach): the value and
// the report that completes it go to the system in one write. False when it was refused.
bool setGamepadStickY(std::int32_t value);

}  // namespace platform
