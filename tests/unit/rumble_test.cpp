#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controller/rumble.hpp"

namespace {

// Worked out by hand from the public notes on the Joy-Con's rumble bytes: high band
// (round(log2(f/10)*32) - 0x60) * 4, low band round(log2(f/10)*32) - 0x40; amplitude step e (0-100),
// high amplitude 2e, low amplitude e/2 + 0x40 with an odd e's half step in byte 2's 0x80.
TEST(RumbleEncodingTest, MotorBytesFollowTheJoyConsTable) {
    const struct {
        const char* name;
        double highHz, lowHz, amplitude;
        MotorData bytes;
    } rows[] = {
        {"still at 320/160 Hz", 320, 160, 0, {0x00, 0x01, 0x40, 0x40}},
        {"the pulses' 0.4 (e 58)", 320, 160, 0.4, {0x00, 0x75, 0x40, 0x5d}},
        {"the safe largest 1.0 (e 100)", 320, 160, 1.0, {0x00, 0xc9, 0x40, 0x72}},
        {"an odd step sets 0x80 (0.35, e 51)", 320, 160, 0.35, {0x00, 0x67, 0xc0, 0x59}},
        {"the lower piece of the curve (0.15, e 22)", 320, 160, 0.15, {0x00, 0x2d, 0x40, 0x4b}},
        {"under 0.12: still", 320, 160, 0.1, {0x00, 0x01, 0x40, 0x40}},
        {"640 Hz and 80 Hz", 640, 80, 0, {0x80, 0x01, 0x20, 0x40}},
        {"the lowest frequencies", 81.75177, 40.875885, 0, {0x04, 0x00, 0x01, 0x40}},
        {"the highest frequencies", 1252.572266, 626.286133, 0, {0xfc, 0x01, 0x7f, 0x40}},
        {"beyond every range: clamped", 5000, 5000, 2.0, {0xfc, 0xc9, 0x7f, 0x72}},
        {"below every range: clamped", 1, 1, -1.0, {0x04, 0x00, 0x01, 0x40}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encodeMotor(row.highHz, row.lowHz, row.amplitude), row.bytes);
    }
    EXPECT_EQ(encodeRumble(320, 160, 0), neutralRumble);
    EXPECT_EQ(encodeRumble(320, 160, 0.4), (RumbleData{0x00, 0x75, 0x40, 0x5d, 0x00, 0x75, 0x40, 0x5d}));
}

TEST(OutputPacerTest, ActiveKeeps25MillisecondsInertNever) {
    OutputPacer inert;
    inert.wrote(1000);
    EXPECT_EQ(inert.waitAt(1000), 0u);

    OutputPacer pacer(true);
    EXPECT_EQ(pacer.waitAt(5), 0u);  // nothing written yet
    pacer.wrote(0xFFFFFFF0u);        // across the clock's wrap
    EXPECT_EQ(pacer.waitAt(0xFFFFFFF0u), 25u);
    EXPECT_EQ(pacer.waitAt(3), 6u);
    EXPECT_EQ(pacer.waitAt(9), 0u);
}

// The frames a train writes from `start` on, one poll step a millisecond, as "T b" (the pulse's
// data) and "T n" (neutral); the key is down over [keyDownFrom, keyDownUntil).
struct Played {
    std::vector<std::string> frames;
    std::vector<std::uint32_t> liftsHeldAt;  // the first and last moment lifts were held, if any
};

Played play(PulseTrain& train, std::uint32_t start, std::uint32_t until, std::uint32_t keyDownFrom = 0,
            std::uint32_t keyDownUntil = 0, std::uint32_t stepsOf = 1) {
    const RumbleData pulse = encodeRumble(pulseHighHz, pulseLowHz, pulseAmplitude);
    Played played;
    for (std::uint32_t now = start; now != until; now += stepsOf) {
        const bool keyDown = now >= keyDownFrom && now < keyDownUntil;
        if (const auto data = train.due(now, keyDown)) {
            EXPECT_TRUE(*data == pulse || *data == neutralRumble);
            played.frames.push_back(std::to_string(now - start) + (*data == pulse ? " b" : " n"));
            train.sent(now);
        }
        if (train.holdsLifts(now)) {
            if (played.liftsHeldAt.size() < 2) played.liftsHeldAt.push_back(now - start);
            else played.liftsHeldAt[1] = now - start;
        }
    }
    return played;
}

TEST(PulseTrainTest, EachPulseHasItsRhythm) {
    using F = std::vector<std::string>;
    const struct {
        Pulse pulse;
        F frames;
    } rows[] = {
        {Pulse::conversionOn, {"0 b", "50 b", "100 b", "150 n", "200 n"}},
        {Pulse::phaseStart, {"0 b", "50 b", "100 b", "150 n", "200 n"}},
        {Pulse::conversionOff, {"0 b", "50 b", "100 b", "150 n", "200 n", "300 b", "350 b", "400 b", "450 n", "500 n"}},
        {Pulse::phaseEnd, {"0 b", "50 b", "100 b", "150 n", "200 n", "300 b", "350 b", "400 b", "450 n", "500 n"}},
        {Pulse::programEnd,
         {"0 b", "50 b", "100 b", "150 b", "200 b", "250 b", "300 b", "350 b", "400 b", "450 b", "500 b", "550 b",
          "600 n", "650 n"}},
        {Pulse::batteryWarning,
         {"0 b", "50 b", "100 b", "150 n", "200 n", "300 b", "350 b", "400 b", "450 n", "500 n", "600 b", "650 b",
          "700 b", "750 n", "800 n"}},
        {Pulse::rejoined,
         {"0 b", "50 b", "100 b", "150 b", "200 b", "250 b", "300 b", "350 b", "400 b", "450 b", "500 b", "550 b",
          "600 n", "650 n", "750 b", "800 b", "850 b", "900 n", "950 n"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(toString(row.pulse)));
        PulseTrain train;
        train.request(row.pulse);
        const Played played = play(train, 7, 3000);
        EXPECT_EQ(played.frames, row.frames);
        EXPECT_TRUE(train.idle());
        // Lifts are held from the first frame to 100 ms after the last neutral one.
        const std::uint32_t last = static_cast<std::uint32_t>(std::stoul(row.frames.back()));
        EXPECT_EQ(played.liftsHeldAt, (std::vector<std::uint32_t>{0, last + 99}));
    }
}

TEST(PulseTrainTest, PulsesFollowEachOtherAndWaitForTheKey) {
    PulseTrain train;
    train.request(Pulse::conversionOn);
    train.request(Pulse::conversionOn);
    // The key down until 100: the first pulse waits; the second one 400 ms after the first's last frame.
    const Played played = play(train, 0, 2000, 0, 100);
    EXPECT_EQ(played.frames, (std::vector<std::string>{"100 b", "150 b", "200 b", "250 n", "300 n", "700 b", "750 b",
                                                        "800 b", "850 n", "900 n"}));
    EXPECT_FALSE(train.holdsLifts(5000));
}

// A frame that the pacer holds back is asked for again at the next step, and the timeline moves
// with the moment it went out.
TEST(PulseTrainTest, AFrameNotWrittenIsDueAgain) {
    PulseTrain train;
    train.request(Pulse::conversionOn);
    ASSERT_TRUE(train.due(10, false));
    EXPECT_TRUE(train.due(11, false));  // not sent at 10
    train.sent(30);
    EXPECT_FALSE(train.due(79, false));
    EXPECT_TRUE(train.due(80, false));
}

TEST(PulseTrainTest, StopSaysWhetherNeutralFramesAreOwed) {
    const struct {
        const char* name;
        std::uint32_t playedUntil;  // conversionOff from 0, one step a millisecond
        bool owed;
    } rows[] = {
        {"nothing played", 0, false},
        {"in the first buzz", 100, true},
        {"after one neutral frame", 170, true},
        {"between the buzzes, settled", 260, false},
        {"in the second buzz", 320, true},
        {"done", 600, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PulseTrain train;
        train.request(Pulse::conversionOff);
        train.request(Pulse::batteryWarning);
        if (row.playedUntil != 0) play(train, 0, row.playedUntil);
        EXPECT_EQ(train.stop(), row.owed);
        EXPECT_TRUE(train.idle());
        EXPECT_FALSE(train.due(5000, false));
    }
}

TEST(PulseTrainTest, AFullQueueDropsWhatComesMore) {
    PulseTrain train;
    for (std::size_t i = 0; i < PulseTrain::queueCapacity + 2; ++i) train.request(Pulse::conversionOn);
    const Played played = play(train, 0, 10000);
    EXPECT_EQ(played.frames.size(), 5 * PulseTrain::queueCapacity);
}

}  // namespace
