/*
 * Stands in for the desktop's keyboard and gamepad calls, and writes the calls it serves to the
 * trace instead of acting on them. The two setters in sim change file-wide state that the
 * functions in platform read on each later call, so a test sets them before the calls they should
 * affect. A value handed out by GetMessageExtraInfo can be matched in the trace with the event
 * that carries it.
 */
#include "sim/recording_keyboard.hpp"

#include "platform/gamepad.hpp"
#include "sim/trace.hpp"

namespace sim {

namespace {

std::optional<UINT> sendInputResult;
bool azertyLayout = false;

// Each call gives a value of its own, so that a trace shows which call an event's value came from.
ULONG_PTR nextExtraInfo() {
    // Counts over the whole process and is never reset, so the first call gives 0x5e000001 and the
    // next 0x5e000002.
    static ULONG_PTR calls = 0;
    return 0x5e000000u + ++calls;
}

}  // namespace

void setSendInputResult(std::optional<UINT> result) { sendInputResult = result; }

void useAzertyLayout(bool azerty) { azertyLayout = azerty; }

}  // namespace sim

namespace platform {

KeyboardSetup prepareKeyboard() { return {true, {}, {}}; }

UINT MapVirtualKeyW(UINT code, UINT mapType) {
    // Stays 0 for a key or map type not listed below, and that 0 is traced too.
    UINT scan = 0;
    if (mapType == MAPVK_VK_TO_VSC && code == 0x57) scan = sim::azertyLayout ? 0x2C : 0x11;  // W
    if (mapType == MAPVK_VK_TO_VSC && code == VK_UP) scan = 0x48;
    if (mapType == MAPVK_VK_TO_VSC && code == VK_LSHIFT) scan = 0x2A;
    sim::traceFormat("mapvk 0x%x 0x%x 0x%x", code, mapType, scan);
    return scan;
}

LPARAM GetMessageExtraInfo() {
    const ULONG_PTR value = sim::nextExtraInfo();
    sim::traceFormat("extrainfo 0x%x", static_cast<unsigned int>(value));
    return static_cast<LPARAM>(value);
}

UINT SendInput(UINT count, INPUT* inputs, int size) {
    // The longer trace line below reads the first record, so a call without one is traced by count
    // and size alone.
    if (inputs == nullptr || count == 0) {
        sim::traceFormat("sendinput %u %d", count, size);
        return 0;
    }
    // Only the first record's fields are traced; further ones show only in the count.
    const KEYBDINPUT& key = inputs[0].ki;
    sim::traceFormat("sendinput %u %d type=%u vk=0x%x scan=0x%x flags=0x%x time=%u extra=0x%x", count, size,
                     static_cast<unsigned int>(inputs[0].type), static_cast<unsigned int>(key.wVk),
                     static_cast<unsigned int>(key.wScan), static_cast<unsigned int>(key.dwFlags),
                     static_cast<unsigned int>(key.time), static_cast<unsigned int>(key.dwExtraInfo));
    if (size != static_cast<int>(sizeof(INPUT))) return 0;  // as the desktop refuses a wrong size
    // A set result counts only for calls that passed the checks above.
    return sim::sendInputResult.value_or(count);
}

GamepadSetup prepareGamepad() { return {true, true, {}, {}}; }

bool setGamepadStickY(std::int32_t value) {
    sim::traceFormat("gamepad y %d", static_cast<int>(value));
    return true;
}

}  // namespace platform
