#pragma once

// The closed list of diagnostic events. The first seven come in this order during start-up.
enum class DebugEvent {
    joyConFound,
    deviceOpen,
    initStart,
    gyroEnabling,
    dataModeChange,
    lampOff,
    loopStarting,
    legUp,
    keyDown,
    legDown,
    keyUp,
    runKeyDown,
    runKeyUp,
    modeChange,  // carries the new conversion state, 0 or 1
    programEnd,
    controllerSilent,  // no standard report for a while: the controller is initialized again
    batteryLow,        // the battery has come down to low
    batteryCritical,   // and to critical
    gameElevated,      // the foreground window's process runs elevated, this one does not
};

// The last of the list, for code that walks all of them.
inline constexpr DebugEvent lastDebugEvent = DebugEvent::gameElevated;

// The event's name as written in the code, for test output and debugging.
const char* toString(DebugEvent event);
