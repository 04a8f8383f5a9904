#pragma once

// The key injector: the step key's key-down and key-up events, sent to the desktop from the one
// keyboard event record of the process through the three keyboard calls of the platform layer.

#include "settings/settings.hpp"

// Makes the record a keyboard event and the keyboard ready, and looks up the scan code of the
// step key that `upArrowMode` selects once, so that the first key event costs what every later
// one costs. When the keyboard cannot be made ready, says so on the console at once and gives
// false; the key events then change nothing.
bool prepareKeyRecord(const Settings& settings);

// One key-down, or one key-up, of the step key that `upArrowMode` selects, as the kind of event
// that `scanCodeMode` selects: 0, the virtual key with the layout's scan code; 1, the layout's
// scan code alone; 2, the scan code of the key's place on a US keyboard alone, whatever the layout.
void pressKey(const Settings& settings);
void releaseKey(const Settings& settings);

// One key-down, or one key-up, of the run key, Left Shift, as the kind of event that
// `scanCodeMode` selects.
void pressRunKey(const Settings& settings);
void releaseRunKey(const Settings& settings);
