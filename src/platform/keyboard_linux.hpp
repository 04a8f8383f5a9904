#pragma once

// The Linux keyboard's parts beside the three keyboard calls, for its tests: the virtual
// keyboard made through a given uinput node (prepareKeyboard takes /dev/uinput), and what
// fixes it for an error of making it.

#include <string_view>

#include "platform/keyboard.hpp"

namespace platform {

KeyboardSetup prepareKeyboardAt(const char* node);
// The user's hint for an errno of opening the node or creating the device: the uinput module
// for a missing node, the access rule for a refused one, the README otherwise.
std::string_view keyboardHint(int error);

}  // namespace platform
