#pragma once

// The rumble of one controller: the bytes that make its motor vibrate, the pulses that tell the
// wearer what the lamp on the leg shows nobody, and the pacing of every output report written to
// it. Pure: times are readings of the millisecond clock, which wraps, passed in.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "controller/reports.hpp"

// RumbleData, bytes 2-9 of an output report: the left motor's four bytes, then the right motor's.
// Each motor has a high band (bytes 0-1: its frequency, and its amplitude in the high bits of
// byte 1) and a low band (byte 2: its frequency, with the amplitude's 0x80 bit; byte 3: its
// amplitude).
using MotorData = std::array<std::uint8_t, 4>;

// One motor at `highHz` and `lowHz`, both bands at `amplitude`, 0 to 1 (1 is the largest the
// motor is safe at). Frequencies are clamped to 81.75-1252.57 Hz (high band) and 40.88-626.29 Hz
// (low band), the amplitude to 0..1; an amplitude under 0.12 is taken as 0.
MotorData encodeMotor(double highHz, double lowHz, double amplitude);

// Both motors alike.
RumbleData encodeRumble(double highHz, double lowHz, double amplitude);

// 320 Hz and 160 Hz at amplitude 0: the motor still.
inline constexpr RumbleData neutralRumble = {0x00, 0x01, 0x40, 0x40, 0x00, 0x01, 0x40, 0x40};

// The pulses' vibration: the motor's own bands (320 Hz and 160 Hz) at 0.4, well inside the safe
// range, so that it is felt through clothing without straining the motor.
inline constexpr double pulseHighHz = 320.0;
inline constexpr double pulseLowHz = 160.0;
inline constexpr double pulseAmplitude = 0.4;

// A Bluetooth controller is known to drop when output reports come faster than this.
inline constexpr std::uint32_t outputSpacingMilliseconds = 25;

// The time between one output report to a controller and the next. Inert unless made active, so
// that a run without rumble writes its reports when it always did.
class OutputPacer {
public:
    OutputPacer() = default;
    explicit OutputPacer(bool active) : active_(active) {}

    bool active() const { return active_; }
    // How long a report at `now` must still wait; 0 when it may go.
    std::uint32_t waitAt(std::uint32_t now) const;
    void wrote(std::uint32_t now) {
        written_ = true;
        last_ = now;
    }

private:
    bool active_ = false;
    bool written_ = false;
    std::uint32_t last_ = 0;
};

// What a pulse tells: each has its own rhythm (PulseTrain::shape).
enum class Pulse {
    conversionOn,    // one short
    conversionOff,   // two short
    programEnd,      // one long (SR)
    phaseStart,      // one short: a calibration phase's countdown begins
    phaseEnd,        // two short: its reading is done
    batteryWarning,  // three short
    rejoined,        // one long, one short: the controller is back (autoReconnect)
};

std::string_view toString(Pulse pulse);

// The buzzes of one pulse, in milliseconds, up to three.
struct PulseShape {
    std::array<std::uint32_t, 3> buzzes{};
    std::size_t count = 0;
};

// The pulses asked for, played one after another without holding up the caller: at each poll step
// the caller asks what is due, writes it when the pacer lets it, and says so.
//
//   buzz   every 50 ms the pulse's data again, for the buzz's length (the controller's own stop is
//          not relied on: it gets the data again or the neutral frame)
//   settle the neutral frame, twice, 50 ms apart
//   gap    the next buzz 150 ms after the last one ended; the next pulse 400 ms after the last
//          neutral frame of the one before
//
//   t   0      50     100    150      200      350    ...
//       buzz   buzz   buzz   neutral  neutral  buzz   (conversionOff: two buzzes of 150 ms)
//
// A pulse starts only while the step key is up; one that falls due waits. Lifts are not taken
// from reports while a pulse plays and for 100 ms after its last neutral frame.
class PulseTrain {
public:
    static constexpr std::uint32_t resendMilliseconds = 50;
    static constexpr std::uint32_t shortBuzz = 150;
    static constexpr std::uint32_t longBuzz = 600;
    static constexpr std::uint32_t buzzGap = 150;
    static constexpr std::uint32_t pulseGap = 400;
    static constexpr std::size_t neutralFrames = 2;
    static constexpr std::uint32_t liftPause = 100;
    static constexpr std::size_t queueCapacity = 4;

    static PulseShape shape(Pulse pulse);

    // Queues a pulse; when the queue is full, the pulse is dropped.
    void request(Pulse pulse);

    // The data to write at `now`, or none. `keyDown`: the step key is down.
    std::optional<RumbleData> due(std::uint32_t now, bool keyDown) const;
    // The data that due() gave was written at `now`.
    void sent(std::uint32_t now);

    // Nothing playing, nothing queued.
    bool idle() const { return phase_ == Phase::idle && queued_ == 0; }
    // Lifts are to be ignored at `now`.
    bool holdsLifts(std::uint32_t now) const;

    // Ends whatever plays and drops what is queued; true when the motor may be running or its
    // neutral frames are not all written, so that the caller is to write them now.
    bool stop();

private:
    enum class Phase { idle, buzz, settle };
    // What due() gives at a moment, and sent() then carries out.
    enum class Step { none, startPulse, resendBuzz, beginSettle, neutral, nextBuzz };
    Step next(std::uint32_t now, bool keyDown) const;
    void settled(std::uint32_t now);

    std::uint32_t buzzLength() const { return shape(playing_).buzzes[buzz_]; }
    bool buzzEnded(std::uint32_t now) const { return now - buzzStart_ >= buzzLength(); }
    bool pulseOver() const { return buzz_ + 1 >= shape(playing_).count; }

    std::array<Pulse, queueCapacity> queue_{};
    std::size_t queued_ = 0;
    Phase phase_ = Phase::idle;
    Pulse playing_ = Pulse::conversionOn;
    std::size_t buzz_ = 0;          // of the pulse that plays
    std::uint32_t buzzStart_ = 0;   // when its first frame went out
    std::uint32_t buzzEnd_ = 0;     // when its first neutral frame went out
    std::uint32_t lastFrame_ = 0;   // when the last frame of any kind went out
    std::size_t neutralsSent_ = 0;  // in this settle
    bool played_ = false;           // a pulse has ended at `ended_`
    std::uint32_t ended_ = 0;       // when the last pulse's last neutral frame went out
};
