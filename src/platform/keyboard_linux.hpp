#pragma once

// The Linux keyboard's and gamepad's parts beside their calls, for their tests: the virtual
// keyboard and gamepad made through a given uinput node (the program takes /dev/uinput), and what
// fixes it for an error of making them.

#include <string_view>

#include "platform/gamepad.hpp"
#include "platform/keyboard.hpp"

struct libevdev;
struct libevdev_uinput;

namespace platform {

KeyboardSetup prepareKeyboardAt(const char* node);
// The user's hint for an errno of opening the node or creating the device: the uinput module
// for a missing node, the access rule for a refused one, the README otherwise.
std::string_view keyboardHint(int error);
// The virtual gamepad made through a given uinput node (prepareGamepad takes /dev/uinput).
GamepadSetup prepareGamepadAt(const char* node);

// The uinput device of `description` made through `node` into `created`; the description is freed
// either way (a null one is out of memory). The reason and hint say why it could not be made.
KeyboardSetup createUinputDevice(const char* node, libevdev* description, libevdev_uinput** created);
// One event of `type` and `code` and the report that completes it, in one write; false when the
// write was refused.
bool writeEventAndReport(libevdev_uinput* device, unsigned int type, unsigned int code, int value);

}  // namespace platform
