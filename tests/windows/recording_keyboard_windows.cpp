// The recording keyboard of the Windows test build: the desktop's own keyboard, recorded.
//
// The program's three keyboard calls are the platform layer's; these forward them to the desktop
// keyboard of the shipped program (USER32, with the console handler that lets the step key up),
// as its own keyboard_windows_calls.cpp does, and write each call to the trace as the recording
// keyboard of the other builds writes it: mapvk, extrainfo, sendinput, with the values Windows
// gave; the console handler's own key-ups are sendinput lines too. At every HIDAPI call the
// desktop's key state of W, Up and Left Shift, as GetAsyncKeyState sees it, is compared with the
// last one written, and a change is written as a keystate line.

#include "platform/keyboard_windows.hpp"
#include "sim/hid_call_hook.hpp"
#include "sim/trace.hpp"

namespace {

struct WatchedKey {
    int virtualKey;
    const char* name;
    bool down;  // as last written
};

WatchedKey watchedKeys[] = {{'W', "W", false}, {VK_UP, "UP", false}, {VK_LSHIFT, "SHIFT", false}};

void traceKeyState() {
    for (WatchedKey& key : watchedKeys) {
        const bool down = (static_cast<unsigned short>(GetAsyncKeyState(key.virtualKey)) & 0x8000u) != 0;
        if (down == key.down) continue;
        key.down = down;
        sim::traceFormat("keystate %s %s", key.name, down ? "down" : "up");
    }
}

void traceSendInput(UINT count, int size, const INPUT& input) {
    const KEYBDINPUT& key = input.ki;
    sim::traceFormat("sendinput %u %d type=%u vk=0x%x scan=0x%x flags=0x%x time=%u extra=0x%x", count, size,
                     static_cast<unsigned int>(input.type), static_cast<unsigned int>(key.wVk),
                     static_cast<unsigned int>(key.wScan), static_cast<unsigned int>(key.dwFlags),
                     static_cast<unsigned int>(key.time), static_cast<unsigned int>(key.dwExtraInfo));
}

// The console handler's key-ups, on the system's thread: a whole line per write, as the trace
// writes each line in one call.
void traceHandlerKeyUp(const INPUT& keyUp, UINT) { traceSendInput(1, static_cast<int>(sizeof(INPUT)), keyUp); }

// Objects of stepwright-sim itself, so the registrations are kept.
const bool hookRegistered = (sim::setHidCallHook(&traceKeyState), true);
const bool keyUpWatched = (platform::desktop::watchHandlerKeyUps(&traceHandlerKeyUp), true);

}  // namespace

namespace platform {

UINT MapVirtualKeyW(UINT code, UINT mapType) {
    const UINT scan = desktop::MapVirtualKeyW(code, mapType);
    sim::traceFormat("mapvk 0x%x 0x%x 0x%x", code, mapType, scan);
    return scan;
}

LPARAM GetMessageExtraInfo() {
    const LPARAM value = desktop::GetMessageExtraInfo();
    sim::traceFormat("extrainfo 0x%x", static_cast<unsigned int>(value));
    return value;
}

UINT SendInput(UINT count, INPUT* inputs, int size) {
    if (inputs == nullptr || count == 0) {
        sim::traceFormat("sendinput %u %d", count, size);
    } else {
        traceSendInput(count, size, inputs[0]);
    }
    return desktop::SendInput(count, inputs, size);
}

}  // namespace platform
