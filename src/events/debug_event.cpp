/*
 * Turns a diagnostic event into a string literal through one switch, so the returned pointer stays
 * valid for the whole run and is not the caller's to free.
 */
#include "events/debug_event.hpp"

const char* toString(DebugEvent event) {
    // With no default label, a compiler that warns about unhandled enumerators can point out an
    // event added to the enum but not here.
    switch (event) {
        case DebugEvent::joyConFound: return "joyConFound";
        case DebugEvent::deviceOpen: return "deviceOpen";
        case DebugEvent::initStart: return "initStart";
        case DebugEvent::gyroEnabling: return "gyroEnabling";
        case DebugEvent::dataModeChange: return "dataModeChange";
        case DebugEvent::lampOff: return "lampOff";
        case DebugEvent::loopStarting: return "loopStarting";
        case DebugEvent::legUp: return "legUp";
        case DebugEvent::keyDown: return "keyDown";
        case DebugEvent::legDown: return "legDown";
        case DebugEvent::keyUp: return "keyUp";
        case DebugEvent::runKeyDown: return "runKeyDown";
        case DebugEvent::runKeyUp: return "runKeyUp";
        case DebugEvent::modeChange: return "modeChange";
        case DebugEvent::programEnd: return "programEnd";
        case DebugEvent::controllerSilent: return "controllerSilent";
        case DebugEvent::batteryLow: return "batteryLow";
        case DebugEvent::batteryCritical: return "batteryCritical";
        case DebugEvent::gameElevated: return "gameElevated";
    }
    // Reached only by a value outside the enum's list: gameElevated is 18, so a cast from 19 ends
    // here instead of running off the function's end.
    return "unknown";
}
