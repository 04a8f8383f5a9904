#pragma once

// The Linux keyboard's and gamepad's parts beside their calls, for their tests: the virtual
// keyboard and gamepad made through a given uinput node (the program takes /dev/uinput), and what
// fixes it for an error of making them.

#include <string_view>

#include "platform/gamepad.hpp"
#include "platform/keyboard.hpp"

namespace platform {

KeyboardSetup prepareKeyboardAt(const char* node);
// The user's hint for an errno of opening the node or creating the device: the uinput module
// for a missing node, the access rule for a refused one, the README otherwise.
std::string_view keyboardHint(int error);
// The virtual gamepad made through a given uinput node (prepareGamepad takes /dev/uinput).
GamepadSetup prepareGamepadAt(const char* node);

}  // namespace platform
