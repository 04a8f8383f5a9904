#pragma once

// Whether the game can get the keys at all. Windows drops the input that a program sends to a
// window of a process that runs elevated (as administrator) when the program does not, and says
// so to nobody: SendInput's result and GetLastError do not show it. At each key-down of the step
// key, once the event has gone out, the check looks at the window in the foreground, and the
// first time that it belongs to an elevated process while this one is not, it says so.

#include <cstdint>

#include "platform/platform.hpp"

// What the check asks of the system; platformElevationProbe() gives the platform layer's calls.
struct ElevationProbe {
    std::uintptr_t (*foregroundWindow)();
    platform::Elevation (*windowElevation)(std::uintptr_t window);
    platform::Elevation (*ownElevation)();
};

ElevationProbe platformElevationProbe();

class ElevationCheck {
public:
    explicit ElevationCheck(ElevationProbe probe) : probe_(probe) {}

    // At a key-down of the step key, after it has gone out: true once in the check's life, at the
    // first foreground window of an elevated process while this process is known not to be
    // elevated. A check that cannot tell says nothing. Each foreground window is looked at once
    // while it stays the last one checked; this process's elevation is asked once.
    bool gameRunsElevated();

private:
    ElevationProbe probe_;
    bool ownAsked_ = false;
    bool ownNotElevated_ = false;
    std::uintptr_t lastWindow_ = 0;  // the last foreground window checked; 0 before the first
    bool told_ = false;
};
