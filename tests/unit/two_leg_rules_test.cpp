// The two legs' rules on made-up streams of both thighs, each controller on its own clock: which
// movements press the key, and how soon it goes down and comes up.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "stepping/two_legs.hpp"

namespace {

using Swing = std::function<double(double ms)>;

// A walk from `from` to `to`: each thigh swings forward and back once a stride (1000 ms) with
// `peak`, the right half a stride after the left.
Swing walk(double from, double to, double peak, double phase) {
    return [=](double t) {
        if (t < from || t >= to) return 0.0;
        return peak * std::sin(2 * std::numbers::pi * ((t - from) / 1000.0 + phase));
    };
}

// One quick forward swing and back: `peak` for `ms` from `at` on.
Swing swingAt(double at, double ms, double peak) {
    return [=](double t) { return t >= at && t < at + ms ? peak : 0.0; };
}

Swing operator+(Swing a, Swing b) {
    return [=](double t) { return a(t) + b(t); };
}

struct Stream {
    const char* name;
    Swing left;
    Swing right;
    double rightOffset = 7;     // ms after the left's report
    double rightPeriod = 15;    // ms between the right's reports
    double rightUntil = 20000;  // no right report from then on (the controller lost)
    // What the key does: pressed at the first of `pressed`, down to `released`; none: never pressed.
    bool presses = true;
    double pressBy = 0;         // the key down by then
    double releaseFrom = 0;     // the key up no sooner
    double releaseBy = 0;       // and no later
};

struct KeyTimes {
    std::vector<double> presses;
    std::vector<double> releases;
};

KeyTimes play(const Stream& stream) {
    Settings settings{.prsKeyTime = 1000, .legUpThreshold = 2000};
    TwoLegs legs(LegsWorn::both);
    std::uint32_t now = 0;
    auto clock = [&now] { return now; };
    InputReport slHeld;
    slHeld.buttons = buttonSl;
    for (std::int32_t i = 0; i < holdReports; ++i) legs.processReport(Leg::left, slHeld, settings, ClockSource(clock));
    KeyTimes times;
    double leftAt = 100;
    double rightAt = 100 + stream.rightOffset;
    while (leftAt < 14000) {
        const bool left = leftAt <= rightAt || rightAt >= stream.rightUntil;
        const double at = left ? leftAt : rightAt;
        now = static_cast<std::uint32_t>(at);
        InputReport report;
        report.legSwing = static_cast<std::int16_t>(std::lround((left ? stream.left : stream.right)(at)));
        for (const StepAction& action :
             legs.processReport(left ? Leg::left : Leg::right, report, settings, ClockSource(clock))) {
            if (action.kind == StepActionKind::keyPress) times.presses.push_back(at);
            if (action.kind == StepActionKind::keyRelease) times.releases.push_back(at);
        }
        (left ? leftAt : rightAt) += left ? 15 : stream.rightPeriod;
    }
    return times;
}

// legUpThreshold 2000, prsKeyTime 1000. A walk from 1000 ms to 9000 ms presses within its first
// steps and holds the key, without a break, to 0.6 of a stride after the last lift of either leg.
TEST(TwoLegRulesTest, PressWhereTheThighsAlternate) {
    const Swing leftWalk = walk(1000, 9000, 3000, 0);
    const Swing rightWalk = walk(1000, 9000, 3000, 0.5);
    const std::vector<Stream> streams = {
        {"alternating steps", leftWalk, rightWalk, 7, 15, 20000, true, 1300, 9000, 9700},
        {"alternating steps, the clocks in step", leftWalk, rightWalk, 0, 15, 20000, true, 1300, 9000, 9700},
        {"alternating steps, the right clock 1 ms a report slower", leftWalk, rightWalk, 3, 16, 20000, true, 1300,
         9000, 9700},
        {"a weak right leg that never lifts (a third of the left)", leftWalk, walk(1000, 9000, 1000, 0.5), 7, 15, 20000, true, 1300, 9000,
         9700},
        {"the right controller lost mid-walk", leftWalk, rightWalk, 7, 15, 5000, true, 1300, 9000, 9700},
        {"the right controller never there", leftWalk, rightWalk, 7, 15, 0, true, 2300, 9000, 10200},
        // Sitting down: both thighs forward together, briskly and back (a plop that one thigh alone
        // would take for a strong step), after a walk's extension of both.
        {"a sit-down", swingAt(1000, 150, -1500) + swingAt(1150, 200, 4000),
         swingAt(1000, 150, -1500) + swingAt(1150, 200, 4000), 7, 15, 20000, false},
        // A weight shift: one thigh forward, the other still.
        {"a weight shift", swingAt(1000, 200, 2500), [](double) { return 0.0; }, 7, 15, 20000, false},
        {"a weight shift rocking both", swingAt(1000, 200, 2500) + swingAt(1300, 200, -800),
         swingAt(1000, 200, 2500) + swingAt(1300, 200, -800), 7, 15, 20000, false},
    };
    for (const Stream& stream : streams) {
        SCOPED_TRACE(stream.name);
        const KeyTimes times = play(stream);
        if (!stream.presses) {
            EXPECT_TRUE(times.presses.empty()) << times.presses.front();
            continue;
        }
        ASSERT_EQ(times.presses.size(), 1u);
        ASSERT_EQ(times.releases.size(), 1u);
        EXPECT_GE(times.presses[0], 1000);
        EXPECT_LE(times.presses[0], stream.pressBy);
        EXPECT_GE(times.releases[0], stream.releaseFrom);
        EXPECT_LE(times.releases[0], stream.releaseBy);
    }
}

}  // namespace
