// The virtual gamepad on Linux: a uinput device laid out as the kernel's gamepad documentation
// (Documentation/input/gamepad.rst) describes, so that udev tags it a joystick and SDL and games
// take it as a gamepad. Only the left stick's Y axis ever moves.

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>

#include <array>

#include "platform/gamepad.hpp"
#include "platform/keyboard_linux.hpp"

namespace platform {

namespace {

// The virtual gamepad, from its creation to the end of the process; never destroyed. The kernel
// removes it when the process's file closes, however the process ends.
libevdev_uinput* virtualGamepad = nullptr;

// The face buttons by position, the shoulders and triggers, the three middle buttons, the stick clicks.
constexpr std::array<unsigned int, 13> buttons = {
    BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL,     BTN_TR,     BTN_TL2,
    BTN_TR2,   BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL, BTN_THUMBR,
};

void enableStick(libevdev* description, unsigned int axis) {
    input_absinfo info{};
    info.minimum = -gamepadAxisReach;
    info.maximum = gamepadAxisReach;
    info.flat = 128;  // as common pads give; the program's values are 0 or far beyond it
    libevdev_enable_event_code(description, EV_ABS, axis, &info);
}

void enableHat(libevdev* description, unsigned int axis) {
    input_absinfo info{};
    info.minimum = -1;
    info.maximum = 1;
    libevdev_enable_event_code(description, EV_ABS, axis, &info);
}

libevdev* gamepadDescription() {
    libevdev* description = libevdev_new();
    if (description == nullptr) return nullptr;
    libevdev_set_name(description, "Stepwright virtual gamepad");
    libevdev_set_id_bustype(description, BUS_VIRTUAL);
    libevdev_enable_event_type(description, EV_KEY);
    for (unsigned int button : buttons) libevdev_enable_event_code(description, EV_KEY, button, nullptr);
    libevdev_enable_event_type(description, EV_ABS);
    for (unsigned int axis : {ABS_X, ABS_Y, ABS_RX, ABS_RY}) enableStick(description, axis);
    enableHat(description, ABS_HAT0X);  // the D-pad
    enableHat(description, ABS_HAT0Y);
    return description;
}

}  // namespace

GamepadSetup prepareGamepadAt(const char* node) {
    if (virtualGamepad != nullptr) return {true, true, {}, {}};
    const KeyboardSetup made = createUinputDevice(node, gamepadDescription(), &virtualGamepad);
    return {made.ready, true, made.reason, made.hint};
}

GamepadSetup prepareGamepad() { return prepareGamepadAt("/dev/uinput"); }

// The axis and its report in one write, as the keyboard's key events: readers see the value only
// once the report has come.
bool setGamepadStickY(std::int32_t value) {
    return virtualGamepad != nullptr && writeEventAndReport(virtualGamepad, EV_ABS, ABS_Y, value);
}

}  // namespace platform
