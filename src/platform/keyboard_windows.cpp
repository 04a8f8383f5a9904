// The keyboard calls on Windows: USER32's own, and a console control handler that lets the step
// key and the run key up when the console goes away while they are down.

#include <cstdint>

#include "platform/keyboard_windows.hpp"

namespace platform {

namespace {

// The console handler runs on a thread of the system's, beside the driver's. This lock puts the
// driver's key events and the handler's key-up in one order; once the handler has let the key up,
// key-downs are refused, so none can follow it before the process ends, while the driver's own
// key-up of its clean end still goes through.
SRWLOCK keyEventLock = SRWLOCK_INIT;
bool keyDownsRefused = false;  // under keyEventLock

// The keys that are down, under keyEventLock, in the order in which they went down: the step key
// and, while running, the run key. Each is the key-down's virtual key in bits 0-15, its scan code
// in 16-31 and its flags above; 0 in a free slot (a key-down's flags are never all 0 where its
// virtual key is 0: it then carries KEYEVENTF_SCANCODE). A key is noted before its key-down is
// sent and forgotten once its key-up has been inserted, so that whenever a key may be down the
// handler knows which one.
constexpr int heldKeySlots = 2;
std::uint64_t heldKeys[heldKeySlots] = {};

// Watches the handler's own key-ups; none in the shipped program.
desktop::KeyUpWatcher keyUpWatcher = nullptr;

std::uint64_t packKey(const KEYBDINPUT& key) {
    return std::uint64_t{key.wVk} | std::uint64_t{key.wScan} << 16 | std::uint64_t{key.dwFlags} << 32;
}

KEYBDINPUT unpackKey(std::uint64_t held) {
    KEYBDINPUT key{};
    key.wVk = static_cast<WORD>(held & 0xffff);
    key.wScan = static_cast<WORD>(held >> 16 & 0xffff);
    key.dwFlags = static_cast<DWORD>(held >> 32);
    return key;
}

// Which key an event is for: its virtual key, or, for an event of the scan code alone, the scan
// code in the extended block or outside it.
std::uint32_t keyOf(const KEYBDINPUT& key) {
    if ((key.dwFlags & KEYEVENTF_SCANCODE) == 0) return key.wVk;
    return 0x10000u | key.wScan | ((key.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0 ? 0x20000u : 0u);
}

bool isKeyUp(const INPUT& input) { return (input.ki.dwFlags & KEYEVENTF_KEYUP) != 0; }

// A key already noted keeps its place; a new one takes the first free slot after the others.
void noteKeyDown(const KEYBDINPUT& key) {
    for (std::uint64_t& held : heldKeys) {
        if (held != 0 && keyOf(unpackKey(held)) == keyOf(key)) {
            held = packKey(key);
            return;
        }
    }
    for (std::uint64_t& held : heldKeys) {
        if (held == 0) {
            held = packKey(key);
            return;
        }
    }
}

void noteKeyDowns(const INPUT* inputs, UINT count) {
    for (UINT i = 0; i < count; ++i)
        if (inputs[i].type == INPUT_KEYBOARD && !isKeyUp(inputs[i])) noteKeyDown(inputs[i].ki);
}

// A freed slot is closed up, so that the slots keep the order in which the keys went down.
void noteKeyUps(const INPUT* inputs, UINT inserted) {
    for (UINT i = 0; i < inserted; ++i) {
        if (inputs[i].type != INPUT_KEYBOARD || !isKeyUp(inputs[i])) continue;
        int kept = 0;
        for (std::uint64_t held : heldKeys)
            if (held != 0 && keyOf(unpackKey(held)) != keyOf(inputs[i].ki)) heldKeys[kept++] = held;
        for (; kept < heldKeySlots; ++kept) heldKeys[kept] = 0;
    }
}

bool holdsKeyDown(const INPUT* inputs, UINT count) {
    for (UINT i = 0; i < count; ++i)
        if (inputs[i].type == INPUT_KEYBOARD && !isKeyUp(inputs[i])) return true;
    return false;
}

// The same kind of event as the key-down it undoes: a virtual key with its scan code, or the scan
// code alone, in the extended block when the key-down was.
void sendKeyUp(std::uint64_t held) {
    INPUT keyUp{};
    keyUp.type = INPUT_KEYBOARD;
    keyUp.ki = unpackKey(held);
    keyUp.ki.dwFlags = (keyUp.ki.dwFlags & (KEYEVENTF_EXTENDEDKEY | KEYEVENTF_SCANCODE)) | KEYEVENTF_KEYUP;
    keyUp.ki.dwExtraInfo = static_cast<ULONG_PTR>(::GetMessageExtraInfo());
    const UINT inserted = ::SendInput(1, &keyUp, static_cast<int>(sizeof(INPUT)));
    if (keyUpWatcher != nullptr) keyUpWatcher(keyUp, inserted);
}

// A key-up of each held key, the last one down first (the run key before the step key), from a
// record of its own: the driver's thread may be filling the injector's record at this very moment.
void releaseHeldKeys() {
    AcquireSRWLockExclusive(&keyEventLock);
    keyDownsRefused = true;
    for (int slot = heldKeySlots - 1; slot >= 0; --slot) {
        const std::uint64_t held = heldKeys[slot];
        heldKeys[slot] = 0;
        if (held != 0) sendKeyUp(held);
    }
    ReleaseSRWLockExclusive(&keyEventLock);
}

// Ctrl+C, Ctrl+Break and closing the console end the run. The key comes up here at once, even
// if the driver's thread is stuck; the platform's handler, installed before this one and so run
// after it, then gives the driver the time to end the run cleanly (the lamp, the log) before
// the system ends the process. Windows delivers logoff and shutdown only to consoles that do not
// load USER32, so those two are here for completeness.
BOOL WINAPI releaseOnConsoleEnd(DWORD controlType) {
    switch (controlType) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            releaseHeldKeys();
            break;
        default:
            break;
    }
    return FALSE;  // the next handler, the system's own, ends the process
}

}  // namespace

KeyboardSetup prepareKeyboard() {
    // The desktop takes key events with or without the handler, which only guards the console's
    // end: the keyboard is ready either way.
    static bool handlerInstalled = false;
    if (!handlerInstalled) handlerInstalled = SetConsoleCtrlHandler(releaseOnConsoleEnd, TRUE) != FALSE;
    return {true, {}, {}};
}

namespace desktop {

void watchHandlerKeyUps(KeyUpWatcher watcher) { keyUpWatcher = watcher; }

UINT MapVirtualKeyW(UINT code, UINT mapType) { return ::MapVirtualKeyW(code, mapType); }

LPARAM GetMessageExtraInfo() { return ::GetMessageExtraInfo(); }

UINT SendInput(UINT count, INPUT* inputs, int size) {
    if (inputs == nullptr || size != static_cast<int>(sizeof(INPUT))) return ::SendInput(count, inputs, size);
    AcquireSRWLockExclusive(&keyEventLock);
    if (keyDownsRefused && holdsKeyDown(inputs, count)) {
        ReleaseSRWLockExclusive(&keyEventLock);
        return 0;
    }
    noteKeyDowns(inputs, count);
    const UINT inserted = ::SendInput(count, inputs, size);
    noteKeyUps(inputs, inserted);
    ReleaseSRWLockExclusive(&keyEventLock);
    return inserted;
}

}  // namespace desktop

}  // namespace platform
