// The keyboard calls on Linux, served by a uinput virtual keyboard that carries the two step keys
// and the run key.

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/keyboard.hpp"

namespace platform {

namespace {

constexpr WORD virtualKeyW = 0x57;  // 'W'

// The virtual keyboard, from its creation to the end of the process; never destroyed.
libevdev_uinput* virtualKeyboard = nullptr;

std::string errorText(int negativeErrno) { return std::strerror(-negativeErrno); }

// The evdev key of a virtual-key code; 0 for a key the virtual keyboard does not have.
unsigned int evdevKey(WORD virtualKey) {
    switch (virtualKey) {
        case virtualKeyW: return KEY_W;
        case VK_UP: return KEY_UP;
        case VK_LSHIFT: return KEY_LEFTSHIFT;
        default: return 0;
    }
}

// The evdev key of a set 1 scan code, with the extended flag for the E0 block. evdev's key codes
// are places on the keyboard already, as the scan codes are: the same keys as the virtual keys'.
unsigned int evdevKeyOfScanCode(WORD scanCode, bool extended) {
    if (extended) return scanCode == 0x48 ? KEY_UP : 0;
    switch (scanCode) {
        case 0x11: return KEY_W;
        case 0x2A: return KEY_LEFTSHIFT;
        default: return 0;
    }
}

unsigned int evdevKey(const KEYBDINPUT& key) {
    if ((key.dwFlags & KEYEVENTF_SCANCODE) == 0) return evdevKey(key.wVk);
    return evdevKeyOfScanCode(key.wScan, (key.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0);
}

// One key event and the report that completes it, in one write: readers see the key only once the
// report has come, so the two go to the kernel together (libevdev writes one event per call).
// The kernel stamps the events with its own time.
bool writeKeyEvent(unsigned int key, int value) {
    input_event events[2]{};
    events[0].type = EV_KEY;
    events[0].code = static_cast<std::uint16_t>(key);
    events[0].value = value;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    const int fd = libevdev_uinput_get_fd(virtualKeyboard);
    ssize_t written = 0;
    do {
        written = write(fd, events, sizeof events);
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(sizeof events);
}

}  // namespace

KeyboardSetup prepareKeyboard() {
    if (virtualKeyboard != nullptr) return {true, {}};
    libevdev* description = libevdev_new();
    if (description == nullptr) return {false, "libevdev_new: out of memory"};
    libevdev_set_name(description, "Stepwright virtual keyboard");
    libevdev_set_id_bustype(description, BUS_VIRTUAL);
    libevdev_enable_event_type(description, EV_KEY);
    libevdev_enable_event_code(description, EV_KEY, KEY_W, nullptr);
    libevdev_enable_event_code(description, EV_KEY, KEY_UP, nullptr);
    libevdev_enable_event_code(description, EV_KEY, KEY_LEFTSHIFT, nullptr);
    // The kernel releases every key of a uinput device that is still down when the device goes
    // away, and the device goes away when its file is closed: at the end of the process, however
    // it ends (SR, Ctrl+C, a kill, a crash). So no key is left down behind the program.
    const int result =
        libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED, &virtualKeyboard);
    libevdev_free(description);  // the uinput device keeps its own copy
    if (result != 0) return {false, "/dev/uinput: " + errorText(result)};
    return {true, {}};
}

UINT MapVirtualKeyW(UINT code, UINT mapType) {
    if (mapType != MAPVK_VK_TO_VSC) return 0;
    switch (code) {
        case virtualKeyW: return 0x11;  // PC/AT scan code set 1
        case VK_UP: return 0x48;        // set 1, without its E0 prefix
        case VK_LSHIFT: return 0x2A;
        default: return 0;
    }
}

// Linux has no per-thread message information to pass along.
LPARAM GetMessageExtraInfo() { return 0; }

UINT SendInput(UINT count, INPUT* inputs, int size) {
    if (virtualKeyboard == nullptr || inputs == nullptr || size != static_cast<int>(sizeof(INPUT))) return 0;
    UINT inserted = 0;
    for (; inserted < count; ++inserted) {
        const INPUT& input = inputs[inserted];
        if (input.type != INPUT_KEYBOARD) break;
        const unsigned int key = evdevKey(input.ki);
        if (key == 0) break;
        if (!writeKeyEvent(key, (input.ki.dwFlags & KEYEVENTF_KEYUP) != 0 ? 0 : 1)) break;
    }
    return inserted;
}

}  // namespace platform
