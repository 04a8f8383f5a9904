/*
 * Supplies the fixed console and log texts for each debug event, the console's marked with a
 * DEBUG: prefix.
 */
#include "diagnostics/diagnostics_texts.hpp"

namespace diagnosticsTexts {

// Both members point to string literals, so a caller may keep them without copying. The switch has
// no default, which lets a compiler that checks enum switches point out an event that has no
// texts.
EventTexts eventTexts(DebugEvent event) {
    switch (event) {
        case DebugEvent::joyConFound: return {"DEBUG:JOY_CON FOUND!!\n", "JOY_CON FOUND!!\n"};
        case DebugEvent::deviceOpen: return {"DEBUG:DEVICE OPEN\n", "DEVICE OPEN\n"};
        case DebugEvent::initStart: return {"DEBUG:INIT START\n", "INIT START\n"};
        case DebugEvent::gyroEnabling: return {"DEBUG:GYRO ENABLING\n", "GYRO ENABLING\n"};
        case DebugEvent::dataModeChange: return {"DEBUG:DATA MODE CHANGE\n", "DATA MODE CHANGE\n"};
        case DebugEvent::lampOff: return {"DEBUG:LAMP OFF\n", "LAMP OFF\n"};
        case DebugEvent::loopStarting: return {"DEBUG:LOOP STARTING\n", "LOOP STARTING\n"};
        case DebugEvent::legUp: return {"DEBUG:LEG UP\n", "LEG UP\n"};
        case DebugEvent::keyDown: return {"DEBUG:KEY DOWN\n", "KEY DOWN\n"};
        case DebugEvent::legDown: return {"DEBUG:LEG DOWN\n", "LEG DOWN\n"};
        case DebugEvent::keyUp: return {"DEBUG:KEY UP\n", "KEY UP\n"};
        case DebugEvent::runKeyDown: return {"DEBUG:RUN KEY DOWN\n", "RUN KEY DOWN\n"};
        case DebugEvent::runKeyUp: return {"DEBUG:RUN KEY UP\n", "RUN KEY UP\n"};
        // The single %d takes one int. Only this event's texts go through snprintf in eventText; a
        // placeholder in another event's text would be shown as it stands.
        case DebugEvent::modeChange: return {"DEBUG:MODE CHANGE(%d)\n", "MODE CHANGE(%d)\n"};
        case DebugEvent::programEnd: return {"DEBUG:PROGRAM END", "PROGRAM END"};
        case DebugEvent::controllerSilent:
            return {"DEBUG:CONTROLLER SILENT, INITIALIZING AGAIN\n", "CONTROLLER SILENT, INITIALIZING AGAIN\n"};
        case DebugEvent::batteryLow: return {"DEBUG:BATTERY LOW\n", "BATTERY LOW\n"};
        case DebugEvent::batteryCritical: return {"DEBUG:BATTERY CRITICAL\n", "BATTERY CRITICAL\n"};
        case DebugEvent::gameElevated: return {"DEBUG:GAME RUNS AS ADMINISTRATOR\n", "GAME RUNS AS ADMINISTRATOR\n"};
    }
    // Reached by a value that no case names. The texts are empty rather than null because callers
    // turn them into a string_view, which must not be built from a null pointer.
    return {"", ""};
}

}  // namespace diagnosticsTexts
