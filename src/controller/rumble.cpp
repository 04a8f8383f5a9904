#include "controller/rumble.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr double lowestHighBandHz = 81.75177;
constexpr double highestHighBandHz = 1252.572266;
constexpr double lowestLowBandHz = 40.875885;
constexpr double highestLowBandHz = 626.286133;
// Under this the amplitude's curve has a third piece, which the pulses never need.
constexpr double smallestAmplitude = 0.12;

// A frequency as the bands count it: 32 steps an octave from 10 Hz.
int frequencySteps(double hz) { return static_cast<int>(std::lround(std::log2(hz / 10.0) * 32.0)); }

// The amplitude's step, 0 to 100, on a curve of two pieces that meet at 0.23.
int amplitudeSteps(double amplitude) {
    if (amplitude < smallestAmplitude) return 0;
    if (amplitude > 0.23) return static_cast<int>(std::lround(std::log2(amplitude * 8.7) * 32.0));
    return static_cast<int>(std::lround(std::log2(amplitude * 17.0) * 16.0));
}

}  // namespace

MotorData encodeMotor(double highHz, double lowHz, double amplitude) {
    const int high = (frequencySteps(std::clamp(highHz, lowestHighBandHz, highestHighBandHz)) - 0x60) * 4;  // 0x004-0x1fc
    const int low = frequencySteps(std::clamp(lowHz, lowestLowBandHz, highestLowBandHz)) - 0x40;            // 0x01-0x7f
    const int steps = amplitudeSteps(std::clamp(amplitude, 0.0, 1.0));
    const int highAmplitude = steps * 2;                                   // 0x00-0xc8, even
    const int lowAmplitude = steps / 2 + 0x40 + (steps % 2 != 0 ? 0x8000 : 0);  // 0x40-0x72, odd steps in 0x8000
    return {
        static_cast<std::uint8_t>(high & 0xFF),
        static_cast<std::uint8_t>((high >> 8) + highAmplitude),
        static_cast<std::uint8_t>(low + (lowAmplitude >> 8)),
        static_cast<std::uint8_t>(lowAmplitude & 0xFF),
    };
}

RumbleData encodeRumble(double highHz, double lowHz, double amplitude) {
    const MotorData motor = encodeMotor(highHz, lowHz, amplitude);
    RumbleData data{};
    std::copy(motor.begin(), motor.end(), data.begin());
    std::copy(motor.begin(), motor.end(), data.begin() + 4);
    return data;
}

std::uint32_t OutputPacer::waitAt(std::uint32_t now) const {
    if (!active_ || !written_) return 0;
    const std::uint32_t since = now - last_;
    return since >= outputSpacingMilliseconds ? 0 : outputSpacingMilliseconds - since;
}

std::string_view toString(Pulse pulse) {
    switch (pulse) {
        case Pulse::conversionOn: return "conversionOn";
        case Pulse::conversionOff: return "conversionOff";
        case Pulse::programEnd: return "programEnd";
        case Pulse::phaseStart: return "phaseStart";
        case Pulse::phaseEnd: return "phaseEnd";
        case Pulse::batteryWarning: return "batteryWarning";
        case Pulse::rejoined: return "rejoined";
    }
    return "?";
}

PulseShape PulseTrain::shape(Pulse pulse) {
    switch (pulse) {
        case Pulse::conversionOn:
        case Pulse::phaseStart: return {{shortBuzz}, 1};
        case Pulse::conversionOff:
        case Pulse::phaseEnd: return {{shortBuzz, shortBuzz}, 2};
        case Pulse::programEnd: return {{longBuzz}, 1};
        case Pulse::batteryWarning: return {{shortBuzz, shortBuzz, shortBuzz}, 3};
        case Pulse::rejoined: return {{longBuzz, shortBuzz}, 2};
    }
    return {};
}

void PulseTrain::request(Pulse pulse) {
    if (queued_ < queueCapacity) queue_[queued_++] = pulse;
}

PulseTrain::Step PulseTrain::next(std::uint32_t now, bool keyDown) const {
    switch (phase_) {
        case Phase::idle:
            if (queued_ == 0 || keyDown) return Step::none;
            if (played_ && now - ended_ < pulseGap) return Step::none;
            return Step::startPulse;
        case Phase::buzz:
            if (buzzEnded(now)) return Step::beginSettle;
            return now - lastFrame_ >= resendMilliseconds ? Step::resendBuzz : Step::none;
        case Phase::settle:
            if (neutralsSent_ < neutralFrames) return now - lastFrame_ >= resendMilliseconds ? Step::neutral : Step::none;
            return now - buzzEnd_ >= buzzGap ? Step::nextBuzz : Step::none;
    }
    return Step::none;
}

std::optional<RumbleData> PulseTrain::due(std::uint32_t now, bool keyDown) const {
    static const RumbleData pulseData = encodeRumble(pulseHighHz, pulseLowHz, pulseAmplitude);
    switch (next(now, keyDown)) {
        case Step::none: return std::nullopt;
        case Step::startPulse:
        case Step::resendBuzz:
        case Step::nextBuzz: return pulseData;
        case Step::beginSettle:
        case Step::neutral: return neutralRumble;
    }
    return std::nullopt;
}

void PulseTrain::sent(std::uint32_t now) {
    const Step step = next(now, false);
    if (step != Step::none) lastFrame_ = now;
    switch (step) {
        case Step::none: return;
        case Step::startPulse:
            playing_ = queue_[0];
            std::move(queue_.begin() + 1, queue_.begin() + static_cast<std::ptrdiff_t>(queued_), queue_.begin());
            --queued_;
            buzz_ = 0;
            phase_ = Phase::buzz;
            buzzStart_ = now;
            return;
        case Step::resendBuzz: return;
        case Step::beginSettle:
            phase_ = Phase::settle;
            neutralsSent_ = 0;
            buzzEnd_ = now;
            settled(now);
            return;
        case Step::neutral: settled(now); return;
        case Step::nextBuzz:
            ++buzz_;
            phase_ = Phase::buzz;
            buzzStart_ = now;
            return;
    }
}

// One more neutral frame out; the last of the pulse's last buzz ends the pulse.
void PulseTrain::settled(std::uint32_t now) {
    ++neutralsSent_;
    if (neutralsSent_ < neutralFrames || !pulseOver()) return;
    phase_ = Phase::idle;
    played_ = true;
    ended_ = now;
}

bool PulseTrain::holdsLifts(std::uint32_t now) const {
    return phase_ != Phase::idle || (played_ && now - ended_ < liftPause);
}

bool PulseTrain::stop() {
    const bool unsettled = phase_ == Phase::buzz || (phase_ == Phase::settle && neutralsSent_ < neutralFrames);
    queued_ = 0;
    phase_ = Phase::idle;
    return unsettled;
}
