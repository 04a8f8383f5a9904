// The timing keyboard: the three keyboard calls, with every SendInput written to the events file
// as "key T INDEX AVAILABLE UP RIGHT": the time of the call, the report that the last read
// delivered and the time at which it became available (nanoseconds), 1 for a key-up, and 1 when
// that report was the right Joy-Con's. The benchmarks
// run with the keys; the virtual gamepad is made and its stick taken without a record.

#include "platform/gamepad.hpp"
#include "platform/keyboard.hpp"
#include "timing_record.hpp"

namespace platform {

KeyboardSetup prepareKeyboard() { return {true, {}, {}}; }

UINT MapVirtualKeyW(UINT code, UINT mapType) {
    if (mapType != MAPVK_VK_TO_VSC) return 0;
    if (code == 0x57) return 0x11;  // W on a US layout
    if (code == VK_UP) return 0x48;
    return 0;
}

LPARAM GetMessageExtraInfo() { return 0; }

UINT SendInput(UINT count, INPUT* inputs, int size) {
    const std::int64_t now = bench::monotonicNanoseconds();
    if (inputs == nullptr || count == 0 || size != static_cast<int>(sizeof(INPUT))) return 0;
    const bench::Delivery delivery = bench::lastDelivery();
    bench::recordEvent("key %lld %llu %lld %d %d", static_cast<long long>(now),
                       static_cast<unsigned long long>(delivery.index), static_cast<long long>(delivery.availableNs),
                       (inputs[0].ki.dwFlags & KEYEVENTF_KEYUP) != 0 ? 1 : 0, delivery.right ? 1 : 0);
    return count;
}

GamepadSetup prepareGamepad() { return {true, true, {}, {}}; }

bool setGamepadStickY(std::int32_t) { return true; }

}  // namespace platform
