// The keyboard calls on Linux, served by a uinput virtual keyboard that carries the two step keys
// and the run key.

#include "platform/keyboard_linux.hpp"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

constexpr WORD virtualKeyW = 0x57;  // 'W'

// The virtual keyboard, from its creation to the end of the process; never destroyed.
libevdev_uinput* virtualKeyboard = nullptr;

// What fixes the virtual keyboard, by the cause; each in Japanese, then in English.
// uinputモジュールが読み込まれていません: sudo modprobe uinput で読み込むか、起動時に読み込むStepwrightパッケージをインストールしてください。
constexpr std::string_view noUinputHint =
    "uinput\x83\x82\x83W\x83\x85\x81[\x83\x8b\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdc\x82\xea\x82\xc4\x82\xa2\x82"
    "\xdc\x82\xb9\x82\xf1: sudo modprobe uinput \x82\xc5\x93\xc7\x82\xdd\x8d\x9e\x82\xde\x82\xa9\x81"
    "A\x8bN\x93\xae\x8e\x9e\x82\xc9\x93\xc7\x82\xdd\x8d\x9e\x82\xdeStepwright\x83p\x83"
    "b\x83P\x81[\x83W\x82\xf0\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8b\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81"
    "B\n"
    "The uinput module is not loaded: load it with sudo modprobe uinput, or install the Stepwright package, "
    "which loads it at every boot.\n";
// /dev/uinputに書き込めません: StepwrightパッケージかREADMEのudevルール(packaging/linux/70-stepwright.rules)をインストールしてから、ログアウトしてログインし直してください。
constexpr std::string_view noAccessHint =
    "/dev/uinput\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1: Stepwright\x83p\x83"
    "b\x83P\x81[\x83W\x82\xa9README\x82\xccudev\x83\x8b\x81[\x83\x8b(packaging/linux/70-stepwright.rules)\x82\xf0\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8b\x82\xb5\x82\xc4\x82\xa9\x82\xe7\x81"
    "A\x83\x8d\x83O\x83"
    "A\x83"
    "E\x83g\x82\xb5\x82\xc4\x83\x8d\x83O\x83"
    "C\x83\x93\x82\xb5\x92\xbc\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81"
    "B\n"
    "/dev/uinput is not writable: install the Stepwright package, or the udev rule "
    "packaging/linux/70-stepwright.rules as the README says, then log out and log in again.\n";
// READMEの「Linux: access to the controller and the keyboard」をご覧ください。
constexpr std::string_view readmeHint =
    "README\x82\xcc\x81uLinux: access to the controller and the keyboard\x81v\x82\xf0\x82\xb2\x97\x97\x82\xad\x82\xbe\x82"
    "\xb3\x82\xa2\x81"
    "B\n"
    "See \"Linux: access to the controller and the keyboard\" in the README.\n";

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

}  // namespace

std::string_view keyboardHint(int error) {
    switch (error) {
        // No node, or a node without the module behind it (the rule's static node).
        case ENOENT:
        case ENODEV: return noUinputHint;
        case EACCES:
        case EPERM: return noAccessHint;
        default: return readmeHint;
    }
}

KeyboardSetup createUinputDevice(const char* node, libevdev* description, libevdev_uinput** created) {
    const int fd = open(node, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        libevdev_free(description);
        return {false, std::string(node) + ": " + std::strerror(error), keyboardHint(error)};
    }
    if (description == nullptr) {
        close(fd);
        return {false, "libevdev_new: out of memory", {}};
    }
    const int result = libevdev_uinput_create_from_device(description, fd, created);
    libevdev_free(description);  // the uinput device keeps its own copy
    if (result != 0) {
        close(fd);
        return {false, std::string(node) + ": " + std::strerror(-result), keyboardHint(-result)};
    }
    return {true, {}, {}};
}

// libevdev writes one event per call; the event and its report go to the kernel together, so
// that readers see the event only once the report has come. The kernel stamps them with its own
// time.
bool writeEventAndReport(libevdev_uinput* device, unsigned int type, unsigned int code, int value) {
    input_event events[2]{};
    events[0].type = static_cast<std::uint16_t>(type);
    events[0].code = static_cast<std::uint16_t>(code);
    events[0].value = value;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    const int fd = libevdev_uinput_get_fd(device);
    ssize_t written = 0;
    do {
        written = write(fd, events, sizeof events);
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(sizeof events);
}

KeyboardSetup prepareKeyboardAt(const char* node) {
    if (virtualKeyboard != nullptr) return {true, {}, {}};
    libevdev* description = libevdev_new();
    if (description != nullptr) {
        libevdev_set_name(description, "Stepwright virtual keyboard");
        libevdev_set_id_bustype(description, BUS_VIRTUAL);
        libevdev_enable_event_type(description, EV_KEY);
        libevdev_enable_event_code(description, EV_KEY, KEY_W, nullptr);
        libevdev_enable_event_code(description, EV_KEY, KEY_UP, nullptr);
        libevdev_enable_event_code(description, EV_KEY, KEY_LEFTSHIFT, nullptr);
    }
    // The kernel releases every key of a uinput device that is still down when the device goes
    // away, and the device goes away when its file is closed: at the end of the process, however
    // it ends (SR, Ctrl+C, a kill, a crash). So no key is left down behind the program.
    return createUinputDevice(node, description, &virtualKeyboard);
}

KeyboardSetup prepareKeyboard() { return prepareKeyboardAt("/dev/uinput"); }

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
        if (!writeEventAndReport(virtualKeyboard, EV_KEY, key, (input.ki.dwFlags & KEYEVENTF_KEYUP) != 0 ? 0 : 1))
            break;
    }
    return inserted;
}

}  // namespace platform
