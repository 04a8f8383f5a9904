#pragma once

// The rumble output reports the controller must receive with rumble = 1, and the pulses read back
// from a run's writes; the bytes written out here on their own, not taken from the code under
// test. Header only, for the whole-program tests and the real-kernel tests.

#include <cstdint>
#include <string>
#include <vector>

namespace testSupport {

// Bytes 2-9 of a rumble report: 320 Hz and 160 Hz at amplitude 0.4 on both motors, and the same at 0.
inline const std::vector<std::uint8_t> pulseRumbleData = {0x00, 0x75, 0x40, 0x5d, 0x00, 0x75, 0x40, 0x5d};
inline const std::vector<std::uint8_t> neutralRumbleData = {0x00, 0x01, 0x40, 0x40, 0x00, 0x01, 0x40, 0x40};

// The rumble data of a rumble report (id 0x10); empty for any other report.
inline std::vector<std::uint8_t> rumbleDataOf(const std::vector<std::uint8_t>& report) {
    if (report.size() < 10 || report[0] != 0x10) return {};
    return std::vector<std::uint8_t>(report.begin() + 2, report.begin() + 10);
}

// An output report as a trace shows it, with its time.
struct TimedWrite {
    std::int64_t at = 0;
    std::vector<std::uint8_t> bytes;
};

// One buzz as the writes show it: its frames of pulse data, then the neutral frames after it.
struct Buzz {
    std::int64_t start = 0;  // the first frame
    std::int64_t end = 0;    // the first neutral frame; 0 while none has come
    std::vector<std::int64_t> frames;
    std::vector<std::int64_t> neutrals;
};

// A pulse: buzzes less than 300 ms apart.
using PulseHeard = std::vector<Buzz>;

// The pulses in writes that carry `at` (milliseconds) and `bytes` (the whole report).
template <class Write>
std::vector<PulseHeard> pulsesOf(const std::vector<Write>& writes) {
    std::vector<PulseHeard> pulses;
    for (const Write& write : writes) {
        const std::vector<std::uint8_t> data = rumbleDataOf(write.bytes);
        if (data.empty()) continue;
        Buzz* last = pulses.empty() ? nullptr : &pulses.back().back();
        if (data == neutralRumbleData) {
            if (last == nullptr) continue;  // a stop with nothing before it
            if (last->end == 0) last->end = write.at;
            last->neutrals.push_back(write.at);
            continue;
        }
        if (last != nullptr && last->end == 0) {
            last->frames.push_back(write.at);
            continue;
        }
        if (last == nullptr || write.at - last->end >= 300) pulses.emplace_back();
        pulses.back().push_back(Buzz{write.at, 0, {write.at}, {}});
    }
    return pulses;
}

// A pulse as its buzzes' lengths: S short (150 ms), L long (600 ms); ? for any other length or
// a buzz that never stopped. `slack`: how late a time stamp may be.
inline std::string rhythmOf(const PulseHeard& pulse, std::int64_t slack = 1) {
    std::string rhythm;
    for (const Buzz& buzz : pulse) {
        const std::int64_t length = buzz.end - buzz.start;
        const bool isShort = length >= 150 - slack && length < 230 + slack;
        const bool isLong = length >= 600 - slack && length < 680 + slack;
        rhythm += buzz.end == 0 ? '?' : isShort ? 'S' : isLong ? 'L' : '?';
    }
    return rhythm;
}

template <class Write>
std::vector<std::string> rhythmsOf(const std::vector<Write>& writes, std::int64_t slack = 1) {
    std::vector<std::string> rhythms;
    for (const PulseHeard& pulse : pulsesOf(writes)) rhythms.push_back(rhythmOf(pulse, slack));
    return rhythms;
}

}  // namespace testSupport
