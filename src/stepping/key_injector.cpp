#include "stepping/key_injector.hpp"

#include <string>

#include "platform/gamepad.hpp"
#include "platform/keyboard.hpp"
#include "platform/platform.hpp"

namespace {

// "仮想キーボードを作成できません - cannot create the virtual keyboard: "
constexpr std::string_view cannotCreateKeyboard =
    "\x89\xbc\x91z\x83L\x81[\x83{\x81[\x83h\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1"
    " - cannot create the virtual keyboard: ";

// "仮想ゲームパッドを作成できません - cannot create the virtual gamepad: "
constexpr std::string_view cannotCreateGamepad =
    "\x89\xbc\x91z\x83Q\x81[\x83\x80\x83p\x83"
    "b\x83h\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1 - cannot create the virtual gamepad: ";

// gamepadMode: Windowsには仮想ゲームパッドがないので、キーを使います\n
// gamepadMode: no virtual gamepad on Windows, using the keys\n
constexpr std::string_view noGamepadHere =
    "gamepadMode: Windows\x82\xc9\x82\xcd\x89\xbc\x91z\x83Q\x81[\x83\x80\x83p\x83"
    "b\x83h\x82\xaa\x82\xc8\x82\xa2\x82\xcc\x82\xc5\x81"
    "A\x83L\x81[\x82\xf0\x8eg\x82\xa2\x82\xdc\x82\xb7\n"
    "gamepadMode: no virtual gamepad on Windows, using the keys\n";

constexpr WORD virtualKeyW = 0x57;  // 'W'

// With the virtual gamepad made, no key event is sent: the stick alone walks. Set once, at start.
bool gamepadInUse = false;
// The stick's value last sent; it is sent again only when it changes.
std::int32_t stickSent = 0;

// The one keyboard event record of the process: zero-filled from program start, prepared once,
// and every event is built and sent from it. Only the driver's thread touches it.
INPUT keyRecord{};

WORD stepKey(const Settings& settings) { return settings.upArrowMode == 0 ? virtualKeyW : VK_UP; }

// PC/AT scan code set 1 of the key's place on a US keyboard; Up without its E0 prefix, which the
// extended flag stands for.
WORD scanCodeOfPlace(WORD virtualKey) {
    switch (virtualKey) {
        case virtualKeyW: return 0x11;
        case VK_UP: return 0x48;
        default: return 0x2A;  // Left Shift
    }
}

// The arrow keys sit in the extended block of the keyboard; W and Left Shift do not.
DWORD eventFlags(WORD virtualKey, bool keyUp, bool scanCodeOnly) {
    DWORD flags = virtualKey == VK_UP ? KEYEVENTF_EXTENDEDKEY : 0;
    if (scanCodeOnly) flags |= KEYEVENTF_SCANCODE;
    if (keyUp) flags |= KEYEVENTF_KEYUP;
    return flags;
}

// Looked up at every event: the user may switch keyboard layouts while the program runs.
WORD layoutScanCode(WORD virtualKey) {
    return static_cast<WORD>(platform::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
}

// Games that read the keyboard through DirectInput or raw input see the scan code alone: with
// scanCodeMode the event carries no virtual key, and the system takes the key from the scan code.
void sendKeyEvent(WORD virtualKey, bool keyUp, const Settings& settings) {
    if (gamepadInUse) return;
    const bool scanCodeOnly = settings.scanCodeMode != 0;
    keyRecord.ki.wVk = scanCodeOnly ? 0 : virtualKey;
    keyRecord.ki.wScan = settings.scanCodeMode == 2 ? scanCodeOfPlace(virtualKey) : layoutScanCode(virtualKey);
    keyRecord.ki.dwFlags = eventFlags(virtualKey, keyUp, scanCodeOnly);
    keyRecord.ki.dwExtraInfo = static_cast<ULONG_PTR>(platform::GetMessageExtraInfo());
    // An event that the system refuses is neither retried nor reported: the step detector counts
    // the key as pressed or released all the same.
    platform::SendInput(1, &keyRecord, static_cast<int>(sizeof(INPUT)));
}

void tellFailure(std::string_view what, const std::string& reason, std::string_view hint) {
    std::string message(what);
    message += reason;
    message += '\n';
    platform::consoleWrite(message);
    platform::consoleWrite(hint);
}

// gamepadMode 1: the virtual gamepad, or where there is none the keys after a word that says so.
enum class GamepadOutcome { ready, failed, none };

GamepadOutcome prepareGamepad() {
    const platform::GamepadSetup setup = platform::prepareGamepad();
    if (!setup.exists) {
        platform::consoleWrite(noGamepadHere);
        return GamepadOutcome::none;
    }
    if (!setup.ready) {
        tellFailure(cannotCreateGamepad, setup.reason, setup.hint);
        return GamepadOutcome::failed;
    }
    gamepadInUse = true;
    return GamepadOutcome::ready;
}

}  // namespace

bool prepareKeyRecord(const Settings& settings) {
    if (settings.gamepadMode == 1) {
        const GamepadOutcome gamepad = prepareGamepad();
        if (gamepad != GamepadOutcome::none) return gamepad == GamepadOutcome::ready;
    }
    keyRecord.type = INPUT_KEYBOARD;
    keyRecord.ki.time = 0;  // the system stamps each event with its own time
    const platform::KeyboardSetup setup = platform::prepareKeyboard();
    if (setup.ready) {
        // The process's first lookup loads the keyboard layout: under Wine 11-35 ms, in a slow VM
        // up to 2 s. Made at the first lift, it held the key-down back while the controller's
        // reports piled up (the HID class keeps 64), and the key came up at once. The result is
        // of no use here: every event looks its scan code up anew.
        platform::MapVirtualKeyW(stepKey(settings), MAPVK_VK_TO_VSC);
        return true;
    }
    tellFailure(cannotCreateKeyboard, setup.reason, setup.hint);
    return false;
}

void pressKey(const Settings& settings) { sendKeyEvent(stepKey(settings), false, settings); }

void releaseKey(const Settings& settings) { sendKeyEvent(stepKey(settings), true, settings); }

void pressRunKey(const Settings& settings) { sendKeyEvent(VK_LSHIFT, false, settings); }

void releaseRunKey(const Settings& settings) { sendKeyEvent(VK_LSHIFT, true, settings); }

void moveStick(std::int32_t value) {
    if (!gamepadInUse || value == stickSent) return;
    stickSent = value;
    // As with a key event, a value that the system refuses is not retried.
    platform::setGamepadStickY(value);
}
