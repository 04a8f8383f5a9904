#include "driver/rumble_pulses.hpp"

#include "platform/platform.hpp"

void startRumble(ConnectionRumble& rumble, ControllerHandle handle, bool on) {
    rumble = ConnectionRumble{on, {}};
    if (on) paceOutputReports(handle);
}

void enableConnectionRumble(const ConnectionRumble& rumble, ControllerHandle handle) {
    if (rumble.on) enableRumble(handle);
}

void askPulse(ConnectionRumble& rumble, Pulse pulse) {
    if (rumble.on) rumble.train.request(pulse);
}

void askPulseFor(ConnectionRumble& rumble, const StepActions& actions) {
    if (!rumble.on) return;
    for (const StepAction& action : actions)
        if (action.kind == StepActionKind::event && action.event == DebugEvent::modeChange)
            rumble.train.request(action.value != 0 ? Pulse::conversionOn : Pulse::conversionOff);
}

void playPulses(ConnectionRumble& rumble, ControllerHandle handle, bool keyDown) {
    if (!rumble.on || rumble.train.idle()) return;
    const std::uint32_t now = platform::clockMilliseconds();
    const std::optional<RumbleData> data = rumble.train.due(now, keyDown);
    if (data && sendRumble(handle, *data)) rumble.train.sent(now);
}

InputReport heardReport(const ConnectionRumble& rumble, const InputReport& report) {
    if (!rumble.on || !rumble.train.holdsLifts(platform::clockMilliseconds())) return report;
    InputReport heard = report;
    heard.legSwing = 0;
    return heard;
}

void playOutPulses(ConnectionRumble& rumble, ControllerHandle handle) {
    while (rumble.on && !rumble.train.idle()) {
        if (platform::outsideRequest() != platform::OutsideRequest::none) {
            stopPulses(rumble, handle);
            return;
        }
        platform::sleepMilliseconds(1);
        playPulses(rumble, handle, false);
    }
}

void stopPulses(ConnectionRumble& rumble, ControllerHandle handle) {
    if (rumble.on && rumble.train.stop() && handle != nullptr) stopRumble(handle);
}
