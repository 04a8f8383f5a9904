#pragma once

// The controller's initialization done again while the main loop runs (a controller that went
// silent): its three commands one at a time at the loop's poll steps, each once the pause of the
// one before it has passed, so that the release test, the outside requests and the reading of
// reports go on meanwhile. Times are readings of the millisecond clock, which wraps.
//
//   start(t)      t            t+100 or later    100 after that or later
//   due(...)      motionSensor reportMode        lamp                     none from then on
//
// With the rumble on, the motor is switched on again after the lamp, as at the first initialization:
//   due(...)      motionSensor reportMode        lamp          vibration  none from then on

#include <cstdint>
#include <string_view>

// The controller needs time to carry out a command before it takes the next one.
inline constexpr std::uint32_t commandPauseMilliseconds = 100;

enum class ReinitializationCommand { none, motionSensor, reportMode, vibration, lamp };

constexpr std::string_view toString(ReinitializationCommand command) {
    switch (command) {
        case ReinitializationCommand::none: return "none";
        case ReinitializationCommand::motionSensor: return "motionSensor";
        case ReinitializationCommand::reportMode: return "reportMode";
        case ReinitializationCommand::vibration: return "vibration";
        case ReinitializationCommand::lamp: return "lamp";
    }
    return "?";
}

class Reinitialization {
public:
    // The sequence from its first command, due at once; one under way starts anew. `vibration`:
    // the rumble motor is to be switched on too.
    void start(bool vibration = false) {
        next_ = ReinitializationCommand::motionSensor;
        vibration_ = vibration;
    }

    bool underWay() const { return next_ != ReinitializationCommand::none; }

    // The command to send at `now`, or none while the last one's pause lasts or when the
    // sequence is done; a command given is taken as sent at `now`.
    ReinitializationCommand due(std::uint32_t now) {
        if (!underWay()) return ReinitializationCommand::none;
        if (next_ != ReinitializationCommand::motionSensor && now - lastSent_ < commandPauseMilliseconds)
            return ReinitializationCommand::none;
        const ReinitializationCommand command = next_;
        lastSent_ = now;
        next_ = following(command, vibration_);
        return command;
    }

private:
    static constexpr ReinitializationCommand following(ReinitializationCommand command, bool vibration) {
        switch (command) {
            case ReinitializationCommand::motionSensor: return ReinitializationCommand::reportMode;
            case ReinitializationCommand::reportMode: return ReinitializationCommand::lamp;
            case ReinitializationCommand::lamp:
                return vibration ? ReinitializationCommand::vibration : ReinitializationCommand::none;
            case ReinitializationCommand::none:
            case ReinitializationCommand::vibration: break;
        }
        return ReinitializationCommand::none;
    }

    ReinitializationCommand next_ = ReinitializationCommand::none;
    bool vibration_ = false;
    std::uint32_t lastSent_ = 0;
};
