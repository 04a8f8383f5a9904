#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "stepping/step_detector.hpp"
#include "step_actions_text.hpp"

namespace {

using stepTexts::Actions;
using stepTexts::describe;

constexpr std::uint8_t sl = buttonSl;
constexpr std::uint8_t sr = buttonSr;
constexpr std::uint8_t noHoldButtons = 0xCF;  // every bit but SL and SR

// A clock that counts its readings and moves on by `stepPerRead` after each.
struct FakeClock {
    std::uint32_t now = 0;
    std::uint32_t stepPerRead = 0;
    int reads = 0;

    std::uint32_t operator()() {
        ++reads;
        const std::uint32_t reading = now;
        now += stepPerRead;
        return reading;
    }
};

const Actions lift{"legUp", "keyPress", "keyDown"};
const Actions release{"keyUp", "keyRelease"};

Actions operator+(Actions a, const Actions& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One detector with its settings and clock, fed one report at a time.
struct DetectorRun {
    Settings settings{.prsKeyTime = 100, .legUpThreshold = 1000};
    FakeClock clock{.now = 1000};
    StepDetector detector;

    Actions feed(std::uint8_t buttons, std::int16_t legSwing) {
        InputReport report;
        report.buttons = buttons;
        report.legSwing = legSwing;
        return describe(detector.processReport(report, settings, ClockSource(clock)));
    }

    const StepState& state() const { return detector.state(); }

    // SL through 101 reports, then let go; the clock stays where it is.
    void toggleConversion(std::int16_t legSwing = 0) {
        const int after = 1 - state().converting;
        for (int i = 0; i < 100; ++i) ASSERT_EQ(feed(sl, legSwing), Actions{});
        ASSERT_EQ(feed(sl, legSwing), (Actions{"modeChange " + std::to_string(after), "lamp " + std::to_string(after)}));
    }

    // Leaves SL held: the next report without SL lets it go.
    void switchOn() { toggleConversion(); }
};

// A run of reports with the same buttons and legSwing. Each report but the last yields no
// action; the last yields `last`.
struct Step {
    std::uint8_t buttons = 0;
    std::int16_t legSwing = 0;
    std::optional<std::uint32_t> at{};  // the clock from this step on
    int repeat = 1;
    Actions last{};
};

void play(DetectorRun& run, const std::vector<Step>& script) {
    for (std::size_t s = 0; s < script.size(); ++s) {
        const Step& step = script[s];
        if (step.at) run.clock.now = *step.at;
        for (int i = 0; i < step.repeat; ++i) {
            SCOPED_TRACE("step " + std::to_string(s) + ", report " + std::to_string(i + 1));
            ASSERT_EQ(run.feed(step.buttons, step.legSwing), i + 1 == step.repeat ? step.last : Actions{});
        }
    }
}

// --- Step logic with conversion on -------------------------------------------------------------

// Brings a detector with conversion on into the state of a row. A lift is made at 1000, so a
// key that is down has its timer at 1000 (prsKeyTime 100: expired from 1101 on).
void arrange(DetectorRun& run, int legUp, int keyHeld) {
    run.switchOn();
    if (legUp == 0 && keyHeld == 0) return;
    run.clock.now = 1000;
    ASSERT_EQ(run.feed(0, 1001), lift);
    if (legUp == 0) {
        ASSERT_EQ(run.feed(0, 0), Actions{"legDown"});
    }
    if (keyHeld == 0) {
        run.clock.now = 1101;
        ASSERT_EQ(run.feed(0, 500), release);
    }
}

struct ConvertingRow {
    int legUpBefore;
    int keyBefore;
    std::int16_t legSwing;
    std::uint32_t now;          // the clock at the report
    std::uint32_t stepPerRead;  // how far a second reading lies after the first
    Actions actions;
    int legUpAfter;
    int keyAfter;
    std::uint32_t pressStartAfter;
    int reads;
};

TEST(StepLogicTest, WithConversionOnFollowsTheTable) {
    // legUpThreshold 1000, prsKeyTime 100; a key that is down has its timer at 1000.
    const std::vector<ConvertingRow> rows = {
        // Leg down, key up.
        {0, 0, 1001, 1100, 100, lift, 1, 1, 1100, 2},  // second reading exactly prsKeyTime later
        {0, 0, 1001, 1100, 101, lift + release, 1, 0, 0, 2},
        {0, 0, 1000, 1100, 0, {}, 0, 0, 0, 0},  // equal to the threshold: no lift
        {0, 0, 1, 1100, 0, {}, 0, 0, 0, 0},
        {0, 0, -32768, 1100, 0, {}, 0, 0, 0, 0},
        // Leg down, key down: a lift restarts the timer before the release test, even in the
        // report in which the old timer would have expired.
        {0, 1, 1001, 1101, 0, {"legUp"}, 1, 1, 1101, 2},
        {0, 1, 1001, 1101, 101, Actions{"legUp"} + release, 1, 0, 0, 2},
        {0, 1, 1000, 1100, 0, {}, 0, 1, 1000, 1},  // elapsed equal to prsKeyTime: not expired
        {0, 1, 0, 1100, 0, {}, 0, 1, 1000, 1},
        {0, 1, 1000, 1101, 0, release, 0, 0, 0, 1},
        {0, 1, -1, 1101, 0, release, 0, 0, 0, 1},
        // Leg up, key up: no timer runs, the clock is not read.
        {1, 0, 32767, 5000, 0, {}, 1, 0, 0, 0},
        {1, 0, 1, 5000, 0, {}, 1, 0, 0, 0},  // 1 keeps the leg up
        {1, 0, 0, 5000, 0, {"legDown"}, 0, 0, 0, 0},
        {1, 0, -32768, 5000, 0, {"legDown"}, 0, 0, 0, 0},
        // Leg up, key down.
        {1, 1, 32767, 1100, 0, {}, 1, 1, 1000, 1},
        {1, 1, 1, 1100, 0, {}, 1, 1, 1000, 1},
        {1, 1, 500, 1101, 0, release, 1, 0, 0, 1},
        {1, 1, 0, 1100, 0, {"legDown"}, 0, 1, 1000, 1},
        {1, 1, 0, 1101, 0, Actions{"legDown"} + release, 0, 0, 0, 1},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ConvertingRow& row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i) + ", legSwing " + std::to_string(row.legSwing));
        DetectorRun run;
        arrange(run, row.legUpBefore, row.keyBefore);
        ASSERT_EQ(run.state().legUp, row.legUpBefore);
        ASSERT_EQ(run.state().keyHeld, row.keyBefore);

        run.clock = FakeClock{.now = row.now, .stepPerRead = row.stepPerRead};
        EXPECT_EQ(run.feed(0, row.legSwing), row.actions);
        EXPECT_EQ(run.state().legUp, row.legUpAfter);
        EXPECT_EQ(run.state().keyHeld, row.keyAfter);
        EXPECT_EQ(run.state().pressStart, row.pressStartAfter);
        EXPECT_EQ(run.clock.reads, row.reads);
    }
}

// --- Step logic with conversion off ------------------------------------------------------------

// Conversion switched on and off again, leaving the leg and the key as asked; a fresh detector
// for leg down and key up.
void arrangeOff(DetectorRun& run, int legUp, int keyHeld) {
    if (legUp == 0 && keyHeld == 0) return;
    run.switchOn();
    ASSERT_EQ(run.feed(0, 1001), lift);
    if (legUp == 0) {
        ASSERT_EQ(run.feed(0, 0), Actions{"legDown"});
    }
    if (keyHeld == 0) {
        run.clock.now = 1101;
        ASSERT_EQ(run.feed(0, 1001), release);
    }
    run.toggleConversion(legUp != 0 ? 1001 : 0);
}

struct OffRow {
    int legUpBefore;
    int keyBefore;
    std::uint8_t buttons;
    std::int16_t legSwing;
    Actions actions;
};

TEST(StepLogicTest, WithConversionOffOnlyLetsAHeldKeyUpAndNeverReadsTheClock) {
    const std::vector<OffRow> rows = {
        {0, 0, 0, 32767, {}},
        {0, 0, sl, 1001, {}},
        {1, 0, 0, 1001, {}},
        {1, 1, sl, 1001, release},  // SL still held from the toggle
        {1, 1, 0, -5, release},
        {0, 1, 0, 1001, release},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OffRow& row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        DetectorRun run;
        arrangeOff(run, row.legUpBefore, row.keyBefore);
        ASSERT_EQ(run.state().converting, 0);
        ASSERT_EQ(run.state().legUp, row.legUpBefore);
        ASSERT_EQ(run.state().keyHeld, row.keyBefore);

        run.clock = FakeClock{.now = 9000};
        for (int report = 0; report < 3; ++report)
            EXPECT_EQ(run.feed(row.buttons, row.legSwing), report == 0 ? row.actions : Actions{});
        EXPECT_EQ(run.state().legUp, 0);
        EXPECT_EQ(run.state().keyHeld, 0);
        EXPECT_EQ(run.state().pressStart, 0u);
        EXPECT_EQ(run.clock.reads, 0);
    }
}

// --- SL, lamp and SR holds ---------------------------------------------------------------------

TEST(HoldTest, SlTogglesConversionOnTheHundredAndFirstReportOncePerHold) {
    DetectorRun run;
    play(run, {
                  {.buttons = sl, .repeat = 100},
                  {.buttons = sl, .last = {"modeChange 1", "lamp 1"}},
                  {.buttons = sl, .repeat = 150},         // latched: no second toggle
                  {.buttons = noHoldButtons},             // let go: the count starts again
                  {.buttons = sl, .repeat = 100},         // and is let go
                  {.buttons = 0},                         // one report short of a toggle
                  {.buttons = sl | 0xC0, .repeat = 100},  // other bits do not count
                  {.buttons = sl | 0xC0, .last = {"modeChange 0", "lamp 0"}},
              });
    EXPECT_EQ(run.state().slHoldCount, 100);
    EXPECT_EQ(run.state().slLatched, 1);
    EXPECT_EQ(run.state().lampShown, 0);
}

TEST(HoldTest, SrStopsOnTheHundredAndFirstReport) {
    DetectorRun run;
    play(run, {
                  {.buttons = sr, .repeat = 100},
                  {.buttons = noHoldButtons},  // let go: the count starts again
                  {.buttons = sr, .repeat = 100},
                  {.buttons = sr | 0xCF, .last = {"stop"}},  // other bits do not count
              });
    EXPECT_EQ(run.state().srHoldCount, 100);
}

TEST(HoldTest, SlAndSrTogetherSwitchOnLightTheLampAndStopInOneReport) {
    DetectorRun run;
    play(run, {
                  {.buttons = sl | sr, .repeat = 100},
                  {.buttons = sl | sr, .last = {"modeChange 1", "lamp 1", "stop"}},
              });
    EXPECT_EQ(run.state().converting, 1);
    EXPECT_EQ(run.state().lampShown, 1);
}

// --- Scripts across the stages -----------------------------------------------------------------

struct Scenario {
    const char* name;
    Settings settings;
    std::vector<Step> script;  // played once conversion is on, the clock at 1000
};

const Settings usual{.prsKeyTime = 100, .legUpThreshold = 1000};

TEST(StepScenarioTest, PlaysAsScripted) {
    const std::vector<Scenario> scenarios = {
        {"walking in place keeps the key down until prsKeyTime after the last lift",
         usual,
         {
             {.legSwing = 1001, .at = 1000, .last = lift},
             {.legSwing = 0, .at = 1030, .last = {"legDown"}},
             {.legSwing = 1001, .at = 1060, .last = {"legUp"}},
             {.legSwing = 0, .at = 1100, .last = {"legDown"}},
             {.legSwing = 0, .at = 1160, .repeat = 3},
             {.legSwing = 0, .at = 1161, .last = release},
         }},
        {"a leg held up lets the key up and presses it only at the next lift",
         usual,
         {
             {.legSwing = 1001, .last = lift},
             {.legSwing = 1001, .at = 1101, .last = release},
             {.legSwing = 1, .at = 5000, .repeat = 5},
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .last = lift},
         }},
        {"the clock wrapping between the lift and the release test",
         usual,
         {
             {.legSwing = 1001, .at = 0xFFFFFFC0u, .last = lift},
             {.legSwing = 0, .at = 0xFFFFFFFFu, .last = {"legDown"}},
             {.legSwing = 0, .at = 36, .repeat = 2},  // 100 ms after the lift
             {.legSwing = 0, .at = 37, .last = release},
         }},
        {"a lift read at 0 starts the release timer like any other",
         usual,
         {
             {.legSwing = 0, .at = 0xFFFFFFFFu, .repeat = 2},
             {.legSwing = 1001, .at = 0, .last = lift},
             {.legSwing = 0, .at = 1, .last = {"legDown"}},
             {.legSwing = 0, .at = 101, .repeat = 2},  // 100 ms after the timer's start at 1
             {.legSwing = 0, .at = 102, .last = release},
         }},
        {"the report that switches conversion off still steps with conversion on",
         usual,
         {
             {.legSwing = 1001, .last = lift},
             {.buttons = sl, .legSwing = 1001, .repeat = 100},
             {.buttons = sl, .legSwing = 0, .last = {"legDown", "modeChange 0", "lamp 0"}},
             {.buttons = sl, .legSwing = 1001, .last = release},
             {.buttons = 0, .legSwing = 1001, .repeat = 3},
         }},
        {"a held key is let up before stop",
         usual,
         {
             {.legSwing = 1001, .last = lift},
             {.buttons = sr, .legSwing = 1001, .repeat = 100},
             {.buttons = sr, .legSwing = 1001, .last = release + Actions{"stop"}},
         }},
        {"a key let up by time in the stop report is let up once",
         usual,
         {
             {.legSwing = 1001, .last = lift},
             {.buttons = sr, .legSwing = 1001, .repeat = 100},
             {.buttons = sr, .legSwing = 1001, .at = 1101, .last = release + Actions{"stop"}},
         }},
        {"stop with the key up",
         usual,
         {
             {.buttons = sr, .legSwing = 1000, .repeat = 100},
             {.buttons = sr, .legSwing = 1000, .last = {"stop"}},
         }},
        {"the longest list: a lift and a leg-down, switching off, the key let up, stop",
         {.prsKeyTime = 100, .legUpThreshold = -100},
         {
             {.legSwing = -200},  // lets SL go
             {.buttons = sl | sr, .legSwing = -200, .repeat = 100},
             {.buttons = sl | sr,
              .legSwing = -50,
              .last = lift + Actions{"legDown", "modeChange 0", "lamp 0"} + release + Actions{"stop"}},
         }},
        {"a negative threshold lifts and lowers the leg in one report, the key staying down",
         {.prsKeyTime = 100, .legUpThreshold = -100},
         {
             {.legSwing = -50, .last = lift + Actions{"legDown"}},
             {.legSwing = -50, .last = {"legUp", "legDown"}},
             {.legSwing = -100, .repeat = 2},
         }},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        DetectorRun run;
        run.settings = scenario.settings;
        run.switchOn();
        run.clock.now = 1000;
        play(run, scenario.script);
    }
}

TEST(StepScenarioTest, SwitchingOnWithTheLegAboveTheThresholdPressesNothingUntilTheNextReport) {
    DetectorRun run;
    play(run, {
                  {.buttons = sl, .legSwing = 1001, .repeat = 100},
                  {.buttons = sl, .legSwing = 1001, .last = {"modeChange 1", "lamp 1"}},
                  {.buttons = sl, .legSwing = 1001, .last = lift},
              });
}

// --- Extreme settings, in the first report after conversion goes on -----------------------------

struct ExtremeRow {
    std::int32_t legUpThreshold;
    std::int32_t prsKeyTime;
    std::int16_t legSwing;
    std::uint32_t stepPerRead;
    Actions actions;
};

TEST(StepLogicTest, TakesEverySignedThresholdAndHoldTime) {
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    const std::vector<ExtremeRow> rows = {
        {-100, 100, -50, 0, lift + Actions{"legDown"}},
        {-100, -1, -50, 0, lift + Actions{"legDown"} + release},  // legDown before the release
        {lowest, 100, -32768, 0, lift + Actions{"legDown"}},
        {32767, 100, 32767, 0, {}},    // no legSwing exceeds it
        {66536, 100, 1001, 0, {}},     // not cut to 16 bits (that would be 1000)
        {1000, -1, 1001, 0, lift + release},
        {1000, 0, 1001, 0, lift},
        {1000, 0, 1001, 1, lift + release},
        {1000, lowest, 1001, 0, lift + release},
    };
    for (const ExtremeRow& row : rows) {
        SCOPED_TRACE("legUpThreshold " + std::to_string(row.legUpThreshold) + ", prsKeyTime " +
                     std::to_string(row.prsKeyTime));
        DetectorRun run;
        run.settings = Settings{.prsKeyTime = row.prsKeyTime, .legUpThreshold = row.legUpThreshold};
        run.switchOn();
        run.clock = FakeClock{.now = 1000, .stepPerRead = row.stepPerRead};
        EXPECT_EQ(run.feed(0, row.legSwing), row.actions);
    }
}

// --- Letting the key up without a report -------------------------------------------------------

TEST(ReleaseHeldKeyTest, LetsAHeldKeyUpOnce) {
    DetectorRun run;
    EXPECT_EQ(describe(run.detector.releaseHeldKey()), Actions{});

    run.switchOn();
    ASSERT_EQ(run.feed(0, 1001), lift);
    EXPECT_EQ(describe(run.detector.releaseHeldKey()), release);
    EXPECT_EQ(run.state().keyHeld, 0);
    EXPECT_EQ(run.state().pressStart, 0u);
    EXPECT_EQ(describe(run.detector.releaseHeldKey()), Actions{});
}

}  // namespace

// --- The release test between reports ----------------------------------------------------------

// Between reports only the hold time is tested: the key comes up once more than prsKeyTime has
// passed since the last lift, as with a report, and nothing else of the state moves.
TEST(ReleaseIfExpiredTest, LetsTheKeyUpOnTimeWithoutAReport) {
    DetectorRun run;
    EXPECT_EQ(describe(run.detector.releaseIfExpired(run.settings, ClockSource(run.clock))), Actions{});
    EXPECT_EQ(run.clock.reads, 0);  // no timer runs: the clock is not read

    run.switchOn();
    ASSERT_EQ(run.feed(sl, 1001), lift);  // SL still held: its count keeps running
    const StepState lifted = run.state();
    const struct {
        std::uint32_t now;
        Actions actions;
    } steps[] = {{1050, {}}, {1100, {}}, {1101, release}, {1200, {}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.now);
        run.clock.now = step.now;
        EXPECT_EQ(describe(run.detector.releaseIfExpired(run.settings, ClockSource(run.clock))), step.actions);
    }
    EXPECT_EQ(run.state().keyHeld, 0);
    EXPECT_EQ(run.state().pressStart, 0u);
    EXPECT_EQ(run.state().converting, lifted.converting);
    EXPECT_EQ(run.state().legUp, 1);
    EXPECT_EQ(run.state().slHoldCount, lifted.slHoldCount);
    EXPECT_EQ(run.state().slLatched, lifted.slLatched);
    EXPECT_EQ(run.state().lampShown, lifted.lampShown);

    // The leg comes down and goes up again: the key goes down again, as after any release.
    EXPECT_EQ(run.feed(0, 0), Actions{"legDown"});
    EXPECT_EQ(run.feed(0, 1001), lift);
}

// A step without a report neither counts nor breaks a hold: SL and SR still need 101
// consecutive reports, however many steps come between them.
TEST(ReleaseIfExpiredTest, LeavesTheHoldsAsTheyAre) {
    DetectorRun run;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(run.feed(sl | sr, 0), Actions{});
        ASSERT_EQ(describe(run.detector.releaseIfExpired(run.settings, ClockSource(run.clock))), Actions{});
    }
    EXPECT_EQ(run.feed(sl | sr, 0), (Actions{"modeChange 1", "lamp 1", "stop"}));
}

// The clock wraps between the lift and the release test.
TEST(ReleaseIfExpiredTest, CountsTheHoldAcrossTheClocksWrap) {
    DetectorRun run;
    run.switchOn();
    run.clock.now = 0xFFFFFFF0u;
    ASSERT_EQ(run.feed(0, 1001), lift);
    run.clock.now = 0x00000054u;  // 100 ms after the lift
    EXPECT_EQ(describe(run.detector.releaseIfExpired(run.settings, ClockSource(run.clock))), Actions{});
    run.clock.now = 0x00000055u;
    EXPECT_EQ(describe(run.detector.releaseIfExpired(run.settings, ClockSource(run.clock))), release);
}

// --- The run key -------------------------------------------------------------------------------
// Every table above runs with runKeyTime 0: no run key, and the actions and clock readings of a
// detector without one.

namespace {

const Actions runDown{"runKeyPress", "runKeyDown"};
const Actions runUp{"runKeyUp", "runKeyRelease"};

// Lifts once a second hold the step key down (prsKeyTime 1000); two strides in a row that each
// begin at most 750 ms after the one before hold the run key down too.
const Settings jogging{.prsKeyTime = 1000, .legUpThreshold = 1000, .runKeyTime = 750};

StepActions releaseIfExpired(DetectorRun& run) {
    return run.detector.releaseIfExpired(run.settings, ClockSource(run.clock));
}

// Three lifts `apart` ms apart: the run key at the third, never at the second.
TEST(RunKeyTest, TakesTwoQuickStridesInARow) {
    const struct {
        std::uint32_t apart;
        Actions thirdLift;
    } rows[] = {
        {shortestStride, Actions{"legUp"} + runDown},  // the quickest stride there is
        {650, Actions{"legUp"} + runDown},
        {750, Actions{"legUp"} + runDown},  // at runKeyTime: still a jog
        {751, {"legUp"}},
        {999, {"legUp"}},
        // Closer than a stride can be: the second lift is the first's stride, and the third comes
        // 898 ms after that stride began.
        {shortestStride - 1, {"legUp"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.apart);
        DetectorRun run;
        run.settings = jogging;
        run.switchOn();
        // One lift after a pause never runs, however long the pause; nor does one quick stride.
        play(run, {
                      {.legSwing = 1001, .at = 1000, .last = lift},
                      {.legSwing = 0, .at = 1000 + row.apart / 2, .last = {"legDown"}},
                      {.legSwing = 1001, .at = 1000 + row.apart, .last = {"legUp"}},
                      {.legSwing = 0, .at = 1000 + row.apart * 3 / 2, .last = {"legDown"}},
                      {.legSwing = 1001, .at = 1000 + row.apart * 2, .last = row.thirdLift},
                  });
        EXPECT_EQ(run.state().runKeyHeld, row.thirdLift.size() > 1 ? 1 : 0);
    }
}

// A lift at `at` whose swing peaks at `peak` the report after, then the leg down; the lift's actions.
Actions swingAt(DetectorRun& run, std::uint32_t at, std::int16_t peak) {
    run.clock.now = at;
    const Actions lifted = run.feed(0, 1500);
    EXPECT_EQ(run.feed(0, peak), Actions{});
    EXPECT_EQ(run.feed(0, 0), Actions{"legDown"});
    return lifted;
}

// A walk teaches the run key the wearer's walking swing: strides of a second whose swings peak at
// 2000. Then one stride of `apart` ms whose swing peaks at `peak`: the lift that ends it runs at
// once when the swing is a run's, at least 1.4 walking swings times apart / 750 and never under
// 1.1. The walk is fed with a report between the lifts, where the slow stride's pace runs out,
// and without one, where the next lift finds it slow.
TEST(RunKeyTest, OneQuickStrideRunsWhenItsSwingIsARuns) {
    const struct {
        const char* name;
        std::uint32_t walkStrides;
        std::uint32_t apart;
        std::int16_t peak;
        bool runs;
    } rows[] = {
        {"a stride of runKeyTime: 1.4 walking swings", 3, 750, 2800, true},
        {"a stride of runKeyTime, a swing just under", 3, 750, 2799, false},
        {"0.8 x runKeyTime: 1.12 walking swings", 3, 600, 2240, true},
        {"0.8 x runKeyTime, a swing just under", 3, 600, 2239, false},
        {"the quickest stride: never under 1.1", 3, shortestStride, 2200, true},
        {"the quickest stride, a swing just under", 3, shortestStride, 2199, false},
        {"a brisk walk: a quick stride with a walking swing", 3, 650, 2000, false},
        {"a slow stride never runs, however it swings", 3, 751, 8000, false},
        {"two strides do not tell the walking swing yet", 2, 600, 8000, false},
    };
    for (const auto& row : rows) {
        for (const bool reportBetween : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (reportBetween ? ", a report between" : ", lifts alone"));
            DetectorRun run;
            run.settings = jogging;
            run.switchOn();
            for (std::uint32_t i = 0; i < row.walkStrides; ++i) {
                ASSERT_EQ(swingAt(run, 1000 + 1000 * i, 2000), i == 0 ? lift : Actions{"legUp"});
                run.clock.now += 800;
                if (reportBetween) {
                    ASSERT_EQ(run.feed(0, 0), Actions{});
                }
            }
            const std::uint32_t start = 1000 + 1000 * row.walkStrides;
            ASSERT_EQ(swingAt(run, start, row.peak), Actions{"legUp"});
            run.clock.now = start + row.apart;
            EXPECT_EQ(run.feed(0, 1500), row.runs ? Actions{"legUp"} + runDown : Actions{"legUp"});
        }
    }
}

// The walking swing follows the walk: the first slow stride sets it, each further one moves it a
// quarter of the way (2000, then 3000 three times: 2250, 2437, 2577), and a quick stride of
// runKeyTime then runs from 1.4 x 2577 = 3607.8 on.
TEST(RunKeyTest, TheWalkingSwingFollowsTheWalk) {
    for (const std::int16_t peak : {3607, 3608}) {
        SCOPED_TRACE(peak);
        DetectorRun run;
        run.settings = jogging;
        run.switchOn();
        ASSERT_EQ(swingAt(run, 1000, 2000), lift);
        for (std::uint32_t at : {2000u, 3000u, 4000u}) ASSERT_EQ(swingAt(run, at, 3000), Actions{"legUp"});
        ASSERT_EQ(swingAt(run, 5000, peak), Actions{"legUp"});
        EXPECT_EQ(run.state().walkSwing, 2577);
        run.clock.now = 5750;
        EXPECT_EQ(run.feed(0, 1500), peak == 3608 ? Actions{"legUp"} + runDown : Actions{"legUp"});
    }
}

TEST(RunKeyTest, PlaysAsScripted) {
    const std::vector<Scenario> scenarios = {
        {"a jog holds the run key, a dip of the swing is no stride, and the key comes up runKeyTime "
         "after the last stride began",
         jogging,
         {
             {.legSwing = 1001, .at = 1000, .last = lift},
             {.legSwing = 0, .at = 1300, .last = {"legDown"}},
             {.legSwing = 1001, .at = 1650, .last = {"legUp"}},
             {.legSwing = 0, .at = 1900, .last = {"legDown"}},
             {.legSwing = 1001, .at = 2300, .last = Actions{"legUp"} + runDown},
             {.legSwing = 0, .at = 2500, .last = {"legDown"}},
             {.legSwing = 1001, .at = 2950, .last = {"legUp"}},  // held already: no second press
             {.legSwing = 0, .at = 3050, .last = {"legDown"}},
             {.legSwing = 1001, .at = 3150, .last = {"legUp"}},  // 200 ms on: the same stride
             {.legSwing = 0, .at = 3300, .last = {"legDown"}},
             {.legSwing = 0, .at = 3700, .repeat = 2},  // 750 ms after the stride began at 2950
             {.legSwing = 0, .at = 3701, .last = runUp},
             {.legSwing = 0, .at = 4150, .repeat = 2},  // the step key: prsKeyTime after any lift
             {.legSwing = 0, .at = 4151, .last = release},
         }},
        {"slowing down: the run key comes up, the step key stays down, and two quick strides run again",
         jogging,
         {
             {.legSwing = 1001, .at = 1000, .last = lift},
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 1600, .last = {"legUp"}},
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 2200, .last = Actions{"legUp"} + runDown},
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 0, .at = 2951, .last = runUp},
             {.legSwing = 1001, .at = 3100, .last = {"legUp"}},  // 900 ms after the last stride began
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 3700, .last = {"legUp"}},  // one quick stride
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 4300, .last = Actions{"legUp"} + runDown},  // two
         }},
        {"a hold time shorter than runKeyTime lets the run key up with the step key, run key first",
         {.prsKeyTime = 300, .legUpThreshold = 1000, .runKeyTime = 750},
         {
             {.legSwing = 1001, .at = 1000, .last = lift},
             {.legSwing = 0, .at = 1100, .last = {"legDown"}},
             {.legSwing = 0, .at = 1301, .last = release},
             {.legSwing = 1001, .at = 1600, .last = lift},
             {.legSwing = 0, .at = 1700, .last = {"legDown"}},
             {.legSwing = 0, .at = 1901, .last = release},
             {.legSwing = 1001, .at = 2200, .last = lift + runDown},
             {.legSwing = 0, .at = 2501, .last = Actions{"legDown"} + runUp + release},
             // The pace before still counts: both keys go down again, the step key first.
             {.legSwing = 1001, .at = 2800, .last = lift + runDown},
         }},
        {"a leg held up: the run key comes up by time like the step key, and the pace starts anew",
         jogging,
         {
             {.legSwing = 1001, .at = 1000, .last = lift},
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 1500, .last = {"legUp"}},
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 2000, .last = Actions{"legUp"} + runDown},
             {.legSwing = 1001, .at = 2751, .last = runUp},
             {.legSwing = 1001, .at = 3001, .last = release},
             {.legSwing = 0, .at = 4000, .last = {"legDown"}},
             {.legSwing = 1001, .at = 4100, .last = lift},
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 4600, .last = {"legUp"}},
         }},
        {"switching conversion off lets the run key up first, and the pace starts anew",
         jogging,
         {
             {.legSwing = 1001, .at = 1000, .last = lift},
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 1500, .last = {"legUp"}},
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 2000, .last = Actions{"legUp"} + runDown},
             {.buttons = sl, .legSwing = 1001, .repeat = 100},
             {.buttons = sl, .legSwing = 1001, .last = {"modeChange 0", "lamp 0"}},
             {.buttons = sl, .legSwing = 0, .last = runUp + release},
             {.buttons = sl, .legSwing = 0, .repeat = 50},
             {.buttons = 0, .legSwing = 0},
             {.buttons = sl, .legSwing = 0, .repeat = 100},
             {.buttons = sl, .legSwing = 0, .last = {"modeChange 1", "lamp 1"}},
             {.buttons = 0, .legSwing = 1001, .last = lift},  // the strides before the switch do not count
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 2500, .last = {"legUp"}},
         }},
        {"SR while running: the run key up, then the step key, then stop",
         jogging,
         {
             {.legSwing = 1001, .at = 1000, .last = lift},
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 1500, .last = {"legUp"}},
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 2000, .last = Actions{"legUp"} + runDown},
             {.buttons = sr, .legSwing = 1001, .repeat = 100},
             {.buttons = sr, .legSwing = 1001, .last = runUp + release + Actions{"stop"}},
         }},
        {"the clock wrapping between the lifts",
         jogging,
         {
             {.legSwing = 1001, .at = 0xFFFFFF00u, .last = lift},
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 0x000001EEu, .last = {"legUp"}},  // 750 ms later
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 1001, .at = 0x000004DCu, .last = Actions{"legUp"} + runDown},
             {.legSwing = 0, .last = {"legDown"}},
             {.legSwing = 0, .at = 0x000007CAu, .last = {}},
             {.legSwing = 0, .at = 0x000007CBu, .last = runUp},
         }},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        DetectorRun run;
        run.settings = scenario.settings;
        run.switchOn();
        run.clock.now = 1000;
        play(run, scenario.script);
    }
}

// Lifts at these clock readings, each with the leg down after it, the last one's actions returned.
Actions jog(DetectorRun& run, std::initializer_list<std::uint32_t> lifts) {
    Actions last;
    for (std::uint32_t at : lifts) {
        run.clock.now = at;
        last = run.feed(0, 1001);
        EXPECT_EQ(run.feed(0, 0), Actions{"legDown"});
    }
    return last;
}

// Between reports the run key comes up by time as with a report, before the step key.
TEST(RunKeyTest, ComesUpOnTimeWithoutAReport) {
    DetectorRun run;
    run.settings = jogging;
    run.switchOn();
    ASSERT_EQ(jog(run, {1000, 1700, 2400}), Actions{"legUp"} + runDown);
    const struct {
        std::uint32_t now;
        Actions actions;
    } steps[] = {{3150, {}}, {3151, runUp}, {3300, {}}, {3400, {}}, {3401, release}, {3500, {}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.now);
        run.clock.now = step.now;
        EXPECT_EQ(describe(releaseIfExpired(run)), step.actions);
    }
    // Both timers have ended: the clock is read no more.
    const int reads = run.clock.reads;
    EXPECT_EQ(describe(releaseIfExpired(run)), Actions{});
    EXPECT_EQ(run.clock.reads, reads);

    // Both timers at once: the run key first.
    ASSERT_EQ(jog(run, {5000, 5500, 6000}), Actions{"legUp"} + runDown);
    run.clock.now = 8000;
    EXPECT_EQ(describe(releaseIfExpired(run)), runUp + release);
}

// A run that ends without a stop (a lost controller, a signal) or Ctrl+Z: the run key first.
TEST(RunKeyTest, ReleaseHeldKeyLetsTheRunKeyUpFirst) {
    DetectorRun run;
    run.settings = jogging;
    run.switchOn();
    ASSERT_EQ(jog(run, {1000, 1500, 2000}), Actions{"legUp"} + runDown);
    EXPECT_EQ(describe(run.detector.releaseHeldKey()), runUp + release);
    EXPECT_EQ(run.state().runKeyHeld, 0);
    EXPECT_EQ(run.state().keyHeld, 0);
    EXPECT_EQ(describe(run.detector.releaseHeldKey()), Actions{});
}

// The longest lists there are: both keys down and up again in one report, or down in it and let
// up before stop, with a lift and a leg-down, a switch and the lamp. They fill the list exactly.
TEST(RunKeyTest, TheLongestListsFillTheActionList) {
    const Settings quick{.prsKeyTime = 0, .legUpThreshold = -100, .runKeyTime = 1000};
    const struct {
        const char* name;
        std::uint32_t secondStep;  // how far the release test's reading lies after the lift's
        Actions actions;
    } rows[] = {
        {"let up by time", 1001,
         lift + runDown + Actions{"legDown"} + runUp + release + Actions{"modeChange 0", "lamp 0", "stop"}},
        {"let up before stop", 0,
         lift + runDown + Actions{"legDown", "modeChange 0", "lamp 0"} + runUp + release + Actions{"stop"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DetectorRun run;
        run.settings = quick;
        run.switchOn();
        run.clock = FakeClock{.now = 1000};
        ASSERT_EQ(run.feed(0, -200), Actions{});  // lets SL go
        for (int i = 0; i < 98; ++i) ASSERT_EQ(run.feed(sl | sr, -200), Actions{});
        // The two lifts before, a quick stride apart: the step key goes down with each and,
        // prsKeyTime 0, up 1 ms later.
        for (std::uint32_t at : {1000u, 1500u}) {
            run.clock = FakeClock{.now = at, .stepPerRead = 1};
            ASSERT_EQ(run.feed(sl | sr, -50), lift + Actions{"legDown"} + release);
        }
        run.clock = FakeClock{.now = 2000, .stepPerRead = row.secondStep};
        const StepActions actions =
            run.detector.processReport(InputReport{.buttons = sl | sr, .legSwing = -50}, run.settings,
                                       ClockSource(run.clock));
        EXPECT_EQ(describe(actions), row.actions);
        EXPECT_EQ(actions.size(), StepActions::capacity);
    }
}

}  // namespace

// --- A new connection after a loss -------------------------------------------------------------

namespace {

// Conversion on, the leg up with SL and SR held part way: after the loss (key up) the new
// connection asks for the lamp again, and the leg and the holds start anew, so the next lift
// presses the key and SL needs 101 reports of its own.
TEST(ResumeConnectionTest, KeepsConversionAndStartsLegAndHoldsAnew) {
    DetectorRun run;
    run.switchOn();
    ASSERT_EQ(run.feed(sl | sr, 1001), lift);
    for (int i = 0; i < 49; ++i) ASSERT_EQ(run.feed(sl | sr, 1001), Actions{});
    ASSERT_EQ(describe(run.detector.releaseHeldKey()), release);

    EXPECT_EQ(describe(run.detector.resumeConnection()), Actions{"lamp 1"});
    EXPECT_EQ(run.state().converting, 1);
    EXPECT_EQ(run.state().lampShown, 1);
    EXPECT_EQ(run.state().legUp, 0);
    EXPECT_EQ(run.state().slHoldCount, 0);
    EXPECT_EQ(run.state().srHoldCount, 0);
    EXPECT_EQ(run.feed(sl | sr, 1001), lift);
    for (int i = 0; i < 99; ++i) ASSERT_EQ(run.feed(sl | sr, 1001), Actions{});
    EXPECT_EQ(run.feed(sl | sr, 1001), (Actions{"modeChange 0", "lamp 0", "keyUp", "keyRelease", "stop"}));
}

// A jog cut by a lost connection: the new connection's first lift is one lift after a pause, and
// it takes two quick strides again to run.
TEST(ResumeConnectionTest, StartsThePaceAnew) {
    DetectorRun run;
    run.settings = {.prsKeyTime = 1000, .legUpThreshold = 1000, .runKeyTime = 750};
    run.switchOn();
    ASSERT_EQ(jog(run, {1000, 1500, 2000}), Actions{"legUp"} + runDown);
    ASSERT_EQ(describe(run.detector.releaseHeldKey()), runUp + release);

    EXPECT_EQ(describe(run.detector.resumeConnection()), Actions{"lamp 1"});
    EXPECT_EQ(jog(run, {2200}), lift);
    EXPECT_EQ(jog(run, {2700}), Actions{"legUp"});
    EXPECT_EQ(jog(run, {3200}), Actions{"legUp"} + runDown);
}

// Conversion off: nothing to ask for; a key still held (no loss seen) comes up first.
TEST(ResumeConnectionTest, WithConversionOffAsksForNothing) {
    DetectorRun off;
    EXPECT_EQ(describe(off.detector.resumeConnection()), Actions{});

    DetectorRun held;
    held.switchOn();
    ASSERT_EQ(held.feed(0, 1001), lift);
    EXPECT_EQ(describe(held.detector.resumeConnection()), release + Actions{"lamp 1"});
}

}  // namespace
