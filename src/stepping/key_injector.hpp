#pragma once

// The key injector: the step key's key-down and key-up events, sent to the desktop from the one
// keyboard event record of the process through the three keyboard calls of the platform layer;
// with gamepadMode 1 the virtual gamepad's stick in their place.

#include <cstdint>

#include "settings/settings.hpp"

// Makes the record a keyboard event and the keyboard ready, and looks up the scan code of the
// step key that `upArrowMode` selects once, so that the first key event costs what every later
// one costs. When the keyboard cannot be made ready, says so on the console at once and gives
// false; the key events then change nothing.
// With gamepadMode 1 it makes the virtual gamepad instead, and from then on the key events send
// nothing; where there is no virtual gamepad (Windows) it says so once and makes the keyboard.
bool prepareKeyRecord(const Settings& settings);

// The virtual gamepad's left stick Y set to `value` (negative: forward), sent only when it
// differs from the value sent last; nothing without the virtual gamepad.
void moveStick(std::int32_t value);

// One key-down, or one key-up, of the step key that `upArrowMode` selects, as the kind of event
// that `scanCodeMode` selects: 0, the virtual key with the layout's scan code; 1, the layout's
// scan code alone; 2, the scan code of the key's place on a US keyboard alone, whatever the layout.
void pressKey(const Settings& settings);
void releaseKey(const Settings& settings);

// One key-down, or one key-up, of the run key, Left Shift, as the kind of event that
// `scanCodeMode` selects.
void pressRunKey(const Settings& settings);
void releaseRunKey(const Settings& settings);
