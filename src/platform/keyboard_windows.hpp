#pragma once

// The desktop keyboard of Windows behind the platform layer's three keyboard calls: USER32's
// own calls, with the console handler's bookkeeping of the held step key. The shipped program
// forwards the three calls here unchanged (keyboard_windows_calls.cpp); the Windows test build
// forwards them here through its recorder.

#include "platform/keyboard.hpp"

namespace platform::desktop {

UINT SendInput(UINT count, INPUT* inputs, int size);
UINT MapVirtualKeyW(UINT code, UINT mapType);
LPARAM GetMessageExtraInfo();

}  // namespace platform::desktop
