// The virtual gamepad's stick over the step detector's state: its deflection by the stride, its
// ramps, and what a walk, a jog, a stop, conversion off and a new connection make of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stepping/pace_stick.hpp"

namespace {

TEST(StrideDeflection, HalfAtAWalkFullAtARunAndByTheCadenceBelowAWalk) {
    struct Row {
        std::int32_t walk, run;  // the settings; 0: the default
        std::int32_t strideMs;
        std::int32_t deflection;
    };
    const std::vector<Row> rows = {
        {0, 0, 450, stickFull},      {0, 0, 550, stickFull},  {0, 0, 735, 24576},
        {0, 0, 920, stickHalf},      {0, 0, 1000, 15073},     {0, 0, 1840, 8192},
        {1200, 600, 600, stickFull}, {1200, 600, 900, 24576}, {1200, 600, 1200, stickHalf},
        {1200, 600, 920, 24030},
    };
    for (const Row& row : rows) {
        const Settings settings{.gamepadWalkStride = row.walk, .gamepadRunStride = row.run};
        EXPECT_EQ(strideDeflection(row.strideMs, settings), row.deflection)
            << row.walk << "/" << row.run << ", stride " << row.strideMs;
    }
}

// A detector with conversion on and the stick beside it, fed a report every 5 ms: legSwing over
// the threshold at each lift's report, 0 otherwise; the stick follows after each report.
struct StickRun {
    Settings settings{.prsKeyTime = 1000, .legUpThreshold = 2000, .gamepadMode = 1};
    StepDetector detector;
    PaceStick stick;
    std::uint32_t now = 0;
    std::int32_t value = 0;

    StickRun() {
        for (int i = 0; i < holdReports; ++i) report(buttonSl, 0);
        report(0, 0);
        EXPECT_EQ(detector.state().converting, 1);
    }

    void report(std::uint8_t buttons, std::int16_t legSwing) {
        InputReport input;
        input.buttons = buttons;
        input.legSwing = legSwing;
        auto clock = [this] { return now; };
        detector.processReport(input, settings, ClockSource(clock));
        value = stick.follow(detector.state(), settings, now);
        now += 5;
    }
};

// What happens at a moment of a case, from the first lift's time on.
struct Moment {
    enum Kind { lift, sl, reconnect, check } kind;
    std::uint32_t at;           // milliseconds after the start of the walk
    std::int32_t expected = 0;  // check: the axis value of the report at `at`
};

struct StickCase {
    const char* name;
    std::vector<Moment> moments;  // in time order
};

void PrintTo(const StickCase& c, std::ostream* os) { *os << c.name; }

std::vector<StickCase> stickCases() {
    using M = Moment;
    const std::int32_t half = -stickHalf;
    return {
        {"WalkRampsToHalfAndHoldsIt",
         {{M::check, 0, 0}, {M::lift, 100}, {M::check, 160, -8192}, {M::check, 220, half}, {M::lift, 1020},
          {M::check, 1025, half}, {M::lift, 1940}, {M::check, 2500, half}}},
        // A dip and a second rise within one stride is that stride, not a sprint's.
        {"LiftSoonerThanAStrideIsTheSameStride",
         {{M::lift, 100}, {M::lift, 300}, {M::check, 500, half}, {M::lift, 1020}, {M::check, 1200, half}}},
        {"SpeedUpToAJogRampsToFull",
         {{M::lift, 100},
          {M::lift, 1020},                              // 920: a walk
          {M::lift, 1755},                              // 735: between the two
          {M::check, 1815, -(stickHalf + 24576) / 2},  // half way along its ramp
          {M::check, 1875, -24576},
          {M::lift, 2345},  // 590
          {M::lift, 2895},  // 550: a jog
          {M::check, 3015, -stickFull},
          {M::lift, 3345},  // 450: quicker still, no further
          {M::check, 3500, -stickFull}}},
        // prsKeyTime 1000: the key would come up after the report at 1100 past the last lift.
        {"StopReturnsToTheCentreWhenTheKeyWouldHaveComeUp",
         {{M::lift, 100}, {M::lift, 1020}, {M::check, 2020, half}, {M::check, 2025, half},
          {M::check, 2085, -8192}, {M::check, 2145, 0}, {M::check, 3000, 0}}},
        // After a stop the pace starts anew: a walk's push, whatever the last stride was.
        {"FirstLiftAfterAStopIsAWalk",
         {{M::lift, 100}, {M::lift, 650}, {M::lift, 1200}, {M::check, 1400, -stickFull}, {M::check, 2400, 0},
          {M::lift, 3000}, {M::check, 3120, half}}},
        // SL held through 101 reports from 1100: conversion off at the 101st, the key up with the
        // next report.
        {"ConversionOffCentres",
         {{M::lift, 100}, {M::lift, 1020}, {M::sl, 1100}, {M::check, 1600, half}, {M::check, 1610, -15702},
          {M::check, 1730, 0}, {M::lift, 1900}, {M::check, 2100, 0}}},
        {"NewConnectionCentresAndStartsThePaceAnew",
         {{M::lift, 100}, {M::lift, 650}, {M::lift, 1200}, {M::reconnect, 1300}, {M::check, 1360, -16384},
          {M::check, 1420, 0}, {M::lift, 1500}, {M::check, 1620, half}}},
    };
}

class PaceStickWalk : public testing::TestWithParam<StickCase> {};

TEST_P(PaceStickWalk, FollowsThePace) {
    StickRun run;
    const std::uint32_t start = run.now;
    bool slHeld = false;
    for (const Moment& moment : GetParam().moments) {
        while (run.now < start + moment.at) run.report(slHeld ? buttonSl : 0, 0);
        switch (moment.kind) {
            case Moment::lift: run.report(0, 3000); break;
            case Moment::sl: slHeld = true; break;
            case Moment::reconnect:
                run.detector.resumeConnection();
                break;
            case Moment::check:
                run.report(slHeld ? buttonSl : 0, 0);
                EXPECT_EQ(run.value, moment.expected) << "at " << moment.at;
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PaceStickWalk, testing::ValuesIn(stickCases()),
                         [](const testing::TestParamInfo<StickCase>& info) { return info.param.name; });

// Centring is at once, whatever the ramp was doing; the next lift is a first step.
TEST(PaceStick, CentreIsImmediateAndForgetsThePace) {
    PaceStick stick;
    StepState detector{.converting = 1, .keyHeld = 1, .pressStart = 1000};
    EXPECT_EQ(stick.follow(detector, {}, 1000), 0);
    detector.pressStart = 1550;
    stick.follow(detector, {}, 1550);
    EXPECT_EQ(stickValue(stick.state(), 1610), -(stickHalf + stickFull) / 2);
    stick.centre();
    EXPECT_EQ(stickValue(stick.state(), 1610), 0);
    detector.pressStart = 2000;
    EXPECT_EQ(stick.follow(detector, {}, 2000), 0);
    EXPECT_EQ(stickValue(stick.state(), 2120), -stickHalf);
}

// The clock wraps between two lifts: the stride is still its true length.
TEST(PaceStick, StrideAcrossAClockWrap) {
    PaceStick stick;
    StepState detector{.converting = 1, .keyHeld = 1, .pressStart = 0xFFFFFF00u};
    stick.follow(detector, {}, 0xFFFFFF00u);
    detector.pressStart = 0xFFFFFF00u + 550;
    stick.follow(detector, {}, 0xFFFFFF00u + 550);
    EXPECT_EQ(stick.state().strideMs, 550);
    EXPECT_EQ(stickValue(stick.state(), 0xFFFFFF00u + 670), -stickFull);
}

}  // namespace
