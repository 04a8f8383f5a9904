#pragma once

// The recording keyboard: serves the three keyboard calls of the platform layer in the test
// build and writes each call to the trace (mapvk, extrainfo, sendinput). It is always ready,
// maps virtual keys as a US layout does (or, when told, an AZERTY one), and inserts every well-formed event unless told not to.
// Beside it the recording gamepad (Linux builds): always made, each setting of its stick traced
// as "gamepad y VALUE".

#include <optional>

#include "platform/keyboard.hpp"

namespace sim {

// From now on SendInput gives `result` (0: the system refused the events); with nothing, it
// gives the number of records it was handed, as the desktop does when it takes them all.
void setSendInputResult(std::optional<UINT> result);

// From now on MapVirtualKeyW maps as a French (AZERTY) layout does, where the key labelled W sits
// in the place of US Z (0x2c); Up and Left Shift keep their scan codes. False: a US layout again.
void useAzertyLayout(bool azerty);

}  // namespace sim
