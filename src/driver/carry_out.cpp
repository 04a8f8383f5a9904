/*
 * Turns the step detector's decisions into effects: each action but the stop becomes one call that
 * reports an event, moves a key or sets the lamps, in list order.
 */
#include "driver/carry_out.hpp"

#include "driver/collaborators.hpp"

bool carryOut(const StepActions& actions, ControllerHandle handle, const Settings& settings) {
    for (const StepAction& action : actions) {
        switch (action.kind) {
            case StepActionKind::event: reportEvent(action.event, action.value); break;
            case StepActionKind::keyPress: pressKey(settings); break;
            case StepActionKind::keyRelease: releaseKey(settings); break;
            case StepActionKind::runKeyPress: pressRunKey(settings); break;
            case StepActionKind::runKeyRelease: releaseRunKey(settings); break;
            case StepActionKind::lamp: showLamp(handle, static_cast<std::uint8_t>(action.value)); break;
            // Leaves the loop as well as the switch, which a break would not.
            case StepActionKind::stop: return true;
        }
    }
    return false;
}
