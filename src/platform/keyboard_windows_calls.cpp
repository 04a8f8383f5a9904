// The three keyboard calls of the shipped program on Windows: the desktop keyboard's own.

#include "platform/keyboard_windows.hpp"

namespace platform {

UINT SendInput(UINT count, INPUT* inputs, int size) { return desktop::SendInput(count, inputs, size); }

UINT MapVirtualKeyW(UINT code, UINT mapType) { return desktop::MapVirtualKeyW(code, mapType); }

LPARAM GetMessageExtraInfo() { return desktop::GetMessageExtraInfo(); }

}  // namespace platform
