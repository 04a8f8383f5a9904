// Windows makes no virtual gamepad without a driver of its own (such as ViGEmBus), which this
// program does not install or use: gamepadMode 1 runs with the keys there.

#include "platform/gamepad.hpp"

namespace platform {

GamepadSetup prepareGamepad() { return {false, false, {}, {}}; }

bool setGamepadStickY(std::int32_t) { return false; }

}  // namespace platform
