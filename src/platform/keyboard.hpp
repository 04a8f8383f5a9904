#pragma once

// The three keyboard calls of the Windows desktop and their one event record. On Windows they
// forward to USER32 and the record is Windows' own INPUT; elsewhere the record has the same
// layout and the calls are served over the OS's own keyboard (uinput on Linux). The test build
// links a recording keyboard in their place.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using ULONG_PTR = std::uintptr_t;
using LPARAM = std::intptr_t;

struct MOUSEINPUT {
    LONG dx;
    LONG dy;
    DWORD mouseData;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};

struct KEYBDINPUT {
    WORD wVk;
    WORD wScan;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};

struct HARDWAREINPUT {
    DWORD uMsg;
    WORD wParamL;
    WORD wParamH;
};

struct INPUT {
    DWORD type;
    union {
        MOUSEINPUT mi;
        KEYBDINPUT ki;
        HARDWAREINPUT hi;
    };
};

// The layout of Windows' own INPUT on x64, which the injector fills the same way everywhere.
static_assert(sizeof(void*) != 8 || sizeof(INPUT) == 40);
static_assert(sizeof(void*) != 8 || offsetof(INPUT, ki) == 8);
static_assert(offsetof(KEYBDINPUT, dwFlags) == 4 && offsetof(KEYBDINPUT, time) == 8);

constexpr DWORD INPUT_KEYBOARD = 1;
constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
constexpr DWORD KEYEVENTF_SCANCODE = 0x0008;
constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_LSHIFT = 0xA0;
#endif

namespace platform {

// Inserts `count` records of `size` bytes each into the desktop's input stream; gives the number
// inserted (0 when none was, or when `size` is not the size of one INPUT).
UINT SendInput(UINT count, INPUT* inputs, int size);
UINT MapVirtualKeyW(UINT code, UINT mapType);
LPARAM GetMessageExtraInfo();

// Makes the keyboard ready for key events: on Linux it creates the uinput virtual keyboard, on
// Windows it installs the console handler that lets a held step key up when the console goes
// away. On failure `reason` says what failed and `hint` (lines ending in a line feed, or empty)
// what fixes it. Calling it again once ready changes nothing.
struct KeyboardSetup {
    bool ready = false;
    std::string reason;
    std::string_view hint;
};
KeyboardSetup prepareKeyboard();

}  // namespace platform
