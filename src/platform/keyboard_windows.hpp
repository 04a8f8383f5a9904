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

// The console handler sends its key-ups to USER32 from a record of its own, on the system's
// thread; the Windows test build records them through this, which sees each key-up once it has
// been sent, with what SendInput gave. Set before the handler is installed; none by default.
using KeyUpWatcher = void (*)(const INPUT& keyUp, UINT inserted);
void watchHandlerKeyUps(KeyUpWatcher watcher);

}  // namespace platform::desktop
