// The two legs' detectors together: one step key, one run key, one conversion.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stepping/two_legs.hpp"
#include "step_actions_text.hpp"

namespace {

using stepTexts::Actions;
using stepTexts::describe;

// What one move of a script does: a report of a leg, the release test without one, or a lost
// or returning controller.
enum class Move { report, poll, lost, back };

struct Line {
    Move move = Move::report;
    Leg leg = Leg::left;
    std::int16_t legSwing = 0;
    std::uint8_t buttons = 0;
    std::uint32_t at = 0;  // the clock's reading
    int repeat = 1;        // the same report this many times; all but the last give no action
    Actions last{};
};

constexpr Leg L = Leg::left;
constexpr Leg R = Leg::right;

struct Legs {
    Settings settings{.prsKeyTime = 100, .legUpThreshold = 1000};
    std::uint32_t now = 0;
    TwoLegs legs;

    explicit Legs(LegsWorn worn, std::int32_t runKeyTime = 0) : legs(worn) { settings.runKeyTime = runKeyTime; }

    Actions step(const Line& line) {
        auto clock = [this] { return now; };
        now = line.at;
        InputReport report;
        report.legSwing = line.legSwing;
        report.buttons = line.buttons;
        switch (line.move) {
            case Move::report: return describe(legs.processReport(line.leg, report, settings, ClockSource(clock)));
            case Move::poll: return describe(legs.releaseIfExpired(settings, ClockSource(clock)));
            case Move::lost: return describe(legs.legLost(line.leg));
            case Move::back: return describe(legs.resumeConnection(line.leg));
        }
        return {};
    }

    void play(const std::vector<Line>& script) {
        for (std::size_t s = 0; s < script.size(); ++s)
            for (int i = 0; i < script[s].repeat; ++i) {
                SCOPED_TRACE("line " + std::to_string(s) + ", report " + std::to_string(i + 1));
                ASSERT_EQ(step(script[s]), i + 1 == script[s].repeat ? script[s].last : Actions{});
            }
    }

    // SL held on the leg's controller through the hold: conversion on, the lamp on that leg.
    void switchOn(Leg leg = L) {
        play({{Move::report, leg, 0, buttonSl, 0, holdReports, {"modeChange 1", "lamp 1"}}});
    }
};

const Actions press{"keyPress", "keyDown"};
const Actions release{"keyUp", "keyRelease"};

Actions operator+(Actions a, const Actions& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// With one leg worn the legs give what that leg's own detector gives, report by report, the
// release tests and the end included.
TEST(TwoLegsTest, OneLegWornGivesItsDetectorsActions) {
    for (const LegsWorn worn : {LegsWorn::left, LegsWorn::right}) {
        const Leg leg = worn == LegsWorn::left ? L : R;
        SCOPED_TRACE(toString(leg));
        Legs legs(worn, 600);
        StepDetector alone;
        std::uint32_t now = 0;
        auto clock = [&now] { return now; };
        for (std::size_t i = 0; i < 600; ++i) {
            now = static_cast<std::uint32_t>(i * 15);
            legs.now = now;
            // SL through the first 101 reports, a lift every 500 ms, SR through the last 101.
            InputReport report;
            report.buttons = i < 101 ? buttonSl : i >= 499 ? buttonSr : 0;
            report.legSwing = i > 101 && i % 33 < 6 ? 1500 : 0;
            EXPECT_EQ(describe(legs.legs.processReport(leg, report, legs.settings, ClockSource(clock))),
                      describe(alone.processReport(report, legs.settings, ClockSource(clock))))
                << "report " << i;
            now += 7;
            EXPECT_EQ(describe(legs.legs.releaseIfExpired(legs.settings, ClockSource(clock))),
                      describe(alone.releaseIfExpired(legs.settings, ClockSource(clock))))
                << "after report " << i;
        }
        EXPECT_EQ(describe(legs.legs.releaseHeldKey()), describe(alone.releaseHeldKey()));
    }
}

struct ScriptRow {
    const char* name;
    std::int32_t runKeyTime;
    std::vector<Line> script;  // after SL on the left controller switched conversion on
};

// Both thighs swung back, as they are in a walk's stance, at 950: a lift of either leg soon after
// shows the legs alternating. A lift is taken at its second report over the threshold's half.
const std::vector<Line> stance = {{Move::report, R, -1500, 0, 950, 1, {}}, {Move::report, L, -1500, 0, 950, 1, {}}};

// Both legs worn, legUpThreshold 1000 and prsKeyTime 100: the two legs' rules press and let go of
// the one key, each leg's events name their leg, and the buttons act on either controller.
TEST(TwoLegsTest, BothLegsPressAndLetGoOfOneKey) {
    const std::vector<ScriptRow> rows = {
        {"alternating lifts hold the key from leg to leg", 0,
         {{Move::report, L, 1500, 0, 1000, 2, Actions{"legUp 1"} + press},
          {Move::report, L, 0, 0, 1060, 1, {"legDown 1"}},
          {Move::report, L, -1500, 0, 1090, 1, {}},
          {Move::report, R, 1500, 0, 1100, 2, {"legUp 2"}},
          {Move::report, R, 0, 0, 1160, 1, {"legDown 2"}},
          {Move::poll, L, 0, 0, 1165, 1, {}},  // prsKeyTime after the left's lift, not the right's
          {Move::poll, L, 0, 0, 1261, 1, release}}},
        {"a lift while the other thigh swings forward too presses nothing", 0,
         {{Move::report, R, 1500, 0, 990, 1, {}},
          {Move::report, L, 1500, 0, 1000, 2, {"legUp 1"}},
          {Move::report, R, 1500, 0, 1005, 1, {"legUp 2"}},
          {Move::report, L, 0, 0, 1020, 1, {"legDown 1"}},
          {Move::report, R, 0, 0, 1020, 1, {"legDown 2"}},
          {Move::poll, L, 0, 0, 1400, 1, {}}}},
        {"a lift of the wrong sign presses nothing", 0,
         {{Move::report, R, -1500, 0, 1000, 1, {}}, {Move::report, L, -32768, 0, 1015, 1, {}}}},
        {"the right leg alone presses and lets go", 0,
         {{Move::report, R, 1500, 0, 1000, 2, Actions{"legUp 2"} + press},
          {Move::report, R, 0, 0, 1015, 1, Actions{"legDown 2"}},
          {Move::report, L, 0, 0, 1101, 1, {}},
          {Move::report, R, 0, 0, 1117, 1, release}}},
        {"SL held on the right switches conversion off for both", 0,
         {{Move::report, R, 0, buttonSl, 1000, holdReports, {"modeChange 0", "lamp 0"}},
          {Move::report, L, 0, 0, 1010, 1, {"lamp 0"}},  // the left's lamp follows at its report
          {Move::report, L, 1500, 0, 1020, 2, {}},
          {Move::report, R, 1500, 0, 1030, 2, {}}}},
        {"SL holds counted on each controller's own reports", 0,
         // The right's reports without SL between the left's do not end the left's hold.
         {{Move::report, L, 0, buttonSl, 1000, 50, {}},
          {Move::report, R, 0, 0, 1000, 50, {}},
          {Move::report, L, 0, buttonSl, 1000, holdReports - 50, {"modeChange 0", "lamp 0"}}}},
        {"SR held on the left ends while the right holds the key", 0,
         {{Move::report, R, 1500, 0, 1000, 2, Actions{"legUp 2"} + press},
          {Move::report, L, 0, buttonSr, 1010, holdReports, {"stop"}},
          {Move::poll, L, 0, 0, 1020, 1, {}}}},
        {"SR held on the right lets its own key up first", 0,
         {{Move::report, R, 1500, 0, 1000, 2, Actions{"legUp 2"} + press},
          {Move::report, R, 1500, buttonSr, 1010, holdReports, release + Actions{"stop"}}}},
        {"a lost leg lets its key go only when the other holds none", 0,
         {{Move::report, L, 1500, 0, 1000, 2, Actions{"legUp 1"} + press},
          {Move::report, L, 0, 0, 1060, 1, {"legDown 1"}},
          {Move::report, L, -1500, 0, 1090, 1, {}},
          {Move::report, R, 1500, 0, 1100, 2, {"legUp 2"}},
          {Move::lost, R, 0, 0, 1120, 1, {}},
          {Move::report, R, 1500, 0, 1130, 2, {}},  // nothing more comes from it meanwhile
          {Move::lost, L, 0, 0, 1140, 1, release}}},
        {"a leg back resumes with the lamp lit and its leg down", 0,
         {{Move::report, R, 1500, 0, 1000, 2, Actions{"legUp 2"} + press},
          {Move::lost, R, 0, 0, 1020, 1, release},
          {Move::back, R, 0, 0, 1040, 1, {"lamp 1"}},
          {Move::report, L, -1500, 0, 1045, 1, {}},
          {Move::report, R, 1500, 0, 1050, 2, Actions{"legUp 2"} + press}}},
        {"the run key is down while either leg's pace holds it", 600,
         // prsKeyTime 1000 here, runKeyTime 600. With the key down every lift keeps it and counts
         // in its own leg's pace.
         {{Move::report, L, 1500, 0, 1000, 2, Actions{"legUp 1"} + press},
          {Move::report, L, 0, 0, 1010, 1, {"legDown 1"}},
          {Move::report, L, 1500, 0, 1500, 2, {"legUp 1"}},
          {Move::report, L, 0, 0, 1510, 1, {"legDown 1"}},
          {Move::report, R, 1500, 0, 1700, 2, {"legUp 2"}},
          {Move::report, R, 0, 0, 1710, 1, {"legDown 2"}},
          {Move::report, L, 1500, 0, 2000, 2, {"legUp 1", "runKeyPress", "runKeyDown"}},
          {Move::report, L, 0, 0, 2010, 1, {"legDown 1"}},
          {Move::report, R, 1500, 0, 2200, 2, {"legUp 2"}},
          {Move::report, R, 0, 0, 2210, 1, {"legDown 2"}},
          // The right's own pace comes up to running while the left's holds Shift: nothing new.
          {Move::report, R, 1500, 0, 2700, 2, {"legUp 2"}},
          // The left's Shift comes up while the right's holds it: nothing for the game.
          {Move::report, L, 0, 0, 2701, 1, {}},
          {Move::poll, L, 0, 0, 3002, 1, {}},
          {Move::poll, L, 0, 0, 3301, 1, {"runKeyUp", "runKeyRelease"}},
          {Move::poll, L, 0, 0, 3702, 1, release}}},
    };
    for (const ScriptRow& row : rows) {
        SCOPED_TRACE(row.name);
        Legs legs(LegsWorn::both, row.runKeyTime);
        if (row.runKeyTime != 0) legs.settings.prsKeyTime = 1000;
        legs.switchOn(L);
        legs.play({{Move::report, R, 0, 0, 0, 1, {"lamp 1"}}, {Move::report, L, 0, 0, 0, 1, {}}});
        legs.play(stance);
        legs.play(row.script);
    }
}

// The stick goes as far as the leg that pushes it furthest, and back to the centre with both.
TEST(TwoLegsTest, TheStickFollowsTheLegThatPushesFurthest) {
    Legs legs(LegsWorn::both);
    legs.settings.gamepadMode = 1;
    legs.settings.prsKeyTime = 1000;
    legs.switchOn(L);
    legs.play({{Move::report, R, 0, 0, 0, 1, {"lamp 1"}}});
    EXPECT_EQ(legs.legs.followStick(legs.settings, 0), 0);
    legs.play(stance);
    legs.play({{Move::report, L, 1500, 0, 1000, 2, Actions{"legUp 1"} + press},
               {Move::report, L, 0, 0, 1100, 1, {"legDown 1"}}});
    legs.legs.followStick(legs.settings, 1000);
    const std::int32_t leftOnly = legs.legs.followStick(legs.settings, 1000 + stickRampMs);
    EXPECT_LT(leftOnly, 0);
    legs.play({{Move::report, R, 1500, 0, 1200, 2, {"legUp 2"}}});
    legs.legs.followStick(legs.settings, 1200);
    EXPECT_EQ(legs.legs.followStick(legs.settings, 1200 + stickRampMs), leftOnly);
    legs.legs.centreStick();
    EXPECT_EQ(legs.legs.followStick(legs.settings, 1400), 0);
}

}  // namespace
