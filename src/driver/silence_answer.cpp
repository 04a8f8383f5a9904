#include "driver/silence_answer.hpp"

#include "driver/collaborators.hpp"

void watchSilence(SilenceWatch& silence, Reinitialization& reinitialization, ControllerHandle handle,
                  std::uint8_t lamp, bool vibration, std::int32_t eventValue, std::uint32_t now) {
    if (silence.reinitializeDue(now)) {
        reportEvent(DebugEvent::controllerSilent, eventValue);
        reinitialization.start(vibration);
    }
    const ReinitializationCommand command = reinitialization.due(now);
    if (command != ReinitializationCommand::none) sendReinitializationCommand(handle, command, lamp);
}
