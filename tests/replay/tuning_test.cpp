// What the replay tells about the threshold: swing peaks, their summary and the suggestion.

#include <gtest/gtest.h>

#include <vector>

#include "replay/replay.hpp"
#include "replay/tuning.hpp"
#include "replay/walk.hpp"

namespace {

TEST(Tuning, ASwingLastsWhileLegSwingStaysAt1OrMore) {
    std::vector<InputReport> reports;
    for (int value : {0, 5, 3, 0, -2, 100, 200, 1, -1, 7, 1}) {
        InputReport report;
        report.legSwing = static_cast<std::int16_t>(value);
        reports.push_back(report);
    }
    EXPECT_EQ(swingPeaks(reports), (std::vector<std::int32_t>{5, 200, 7}));
}

TEST(Tuning, SummarizesPeaks) {
    const PeakSummary odd = summarizePeaks({3000, 1000, 2000});
    EXPECT_EQ(odd.count, 3u);
    EXPECT_EQ(odd.minimum, 1000);
    EXPECT_EQ(odd.median, 2000);
    EXPECT_EQ(odd.maximum, 3000);
    EXPECT_EQ(summarizePeaks({4001, 1000, 2000, 3000}).median, 2500);
    EXPECT_EQ(summarizePeaks({}).count, 0u);
}

struct AdviceCase {
    const char* what;
    std::vector<std::int32_t> peaks;
    std::int32_t current;
    std::int32_t suggested;
    AdviceRule rule;
    std::size_t steps;
    std::size_t missed;
    std::size_t otherLifts;
};

class Advice : public testing::TestWithParam<AdviceCase> {};

TEST_P(Advice, SeparatesStepsFromOtherMovements) {
    const AdviceCase& c = GetParam();
    const ThresholdAdvice advice = adviseThreshold(c.peaks, c.current);
    ASSERT_TRUE(advice.found);
    EXPECT_EQ(advice.suggested, c.suggested);
    EXPECT_EQ(advice.rule, c.rule);
    EXPECT_EQ(advice.steps, c.steps);
    EXPECT_EQ(advice.missedSteps, c.missed);
    EXPECT_EQ(advice.otherLifts, c.otherLifts);
    // Every step lifts at the suggestion and no other movement does.
    for (std::int32_t peak : c.peaks) EXPECT_EQ(peak > advice.suggested, peak > advice.weakestStep - 1) << peak;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Advice,
    testing::Values(
        // Even steps around 4000 and noise: half a typical step.
        AdviceCase{"EvenSteps", {4000, 4100, 3900, 4000, 4200, 3800, 60, 35, 300}, 2000, 2000,
                   AdviceRule::halfTypical, 6, 0, 0},
        // Weak steps among strong ones: 80% of the weakest, which the template's 2000 misses.
        AdviceCase{"WeakSteps", {4300, 4600, 3900, 4400, 1750, 4200, 1900, 350, 20}, 2000, 1400,
                   AdviceRule::belowWeakest, 7, 2, 0},
        // A threshold too low for the sway of standing: it lifts on it.
        AdviceCase{"LowThresholdLiftsOnSway", {3000, 3200, 3100, 700, 650, 20}, 600, 1550, AdviceRule::halfTypical,
                   3, 0, 2},
        // A step just above a quarter of a typical one, a movement just under it.
        AdviceCase{"CloseNeighbours", {4000, 4000, 4000, 4000, 4000, 1100, 990}, 2000, 1045, AdviceRule::between,
                   6, 1, 0},
        // A threshold above every step.
        AdviceCase{"ThresholdAboveTheSteps", {2400, 2600, 2500, 2550}, 3000, 1262, AdviceRule::halfTypical, 4, 4,
                   0}),
    [](const testing::TestParamInfo<AdviceCase>& info) { return info.param.what; });

TEST(Tuning, NoSuggestionWithoutASwingAboveRest) {
    EXPECT_FALSE(adviseThreshold(std::vector<std::int32_t>{}, 2000).found);
    EXPECT_FALSE(adviseThreshold(std::vector<std::int32_t>{500, 120, 30}, 2000).found);
}

TEST(Tuning, FindsTheStepsOfTheExampleWalk) {
    const Walk walk = generateWalk(exampleWalkPlan());
    const ThresholdAdvice advice = adviseThreshold(swingPeaks(walk.reports), 2000);
    ASSERT_TRUE(advice.found);
    std::size_t weak = 0;
    for (const GeneratedStep& step : walk.steps) weak += step.amplitude < 2000 ? 1 : 0;
    EXPECT_EQ(advice.steps, walk.steps.size());
    EXPECT_EQ(advice.missedSteps, weak);
    EXPECT_EQ(advice.otherLifts, 0u);
    EXPECT_EQ(advice.rule, AdviceRule::belowWeakest);
    EXPECT_LT(advice.strongestOther, restingSwing);
}

// --- The pace of the lifts ---------------------------------------------------------------------

std::vector<Lift> liftsAt(std::initializer_list<std::size_t> reports) {
    std::vector<Lift> lifts;
    for (std::size_t report : reports) lifts.push_back(Lift{report, report + 5, 3000});
    return lifts;
}

TEST(Pace, StridesRunFromLiftToLiftWithoutThePauses) {
    // 15 ms a report: 600, 1005, 2000 and 2010 ms (a pause, left out), then 45 ms.
    EXPECT_EQ(strideTimes(liftsAt({0, 40, 107, 240, 374, 377}), 15), (std::vector<std::uint32_t>{600, 1005, 1995, 45}));
    EXPECT_EQ(strideTimes(liftsAt({0, 134}), 15), std::vector<std::uint32_t>{});  // 2010 ms
    EXPECT_TRUE(strideTimes(liftsAt({7}), 15).empty());
    // Half a second of reports around a reconnect that took 2 s: a pause, not a quick stride.
    const ControllerGap reconnect[] = {{20, 2000}};
    EXPECT_EQ(strideTimes(liftsAt({0, 10, 40}), 15, reconnect), (std::vector<std::uint32_t>{150}));
}

struct PaceCase {
    const char* what;
    std::vector<std::uint32_t> strides;
    std::int32_t runKeyTime;
    bool found;
    std::int32_t suggested;
    std::size_t quickRunning;
    std::size_t slowRunning;
};

class Paces : public testing::TestWithParam<PaceCase> {};

TEST_P(Paces, ShowTwoPacesOnlyWithAGapAndEnoughStridesOnEitherSide) {
    const PaceCase& c = GetParam();
    const PaceAdvice advice = advisePace(c.strides, c.runKeyTime);
    EXPECT_EQ(advice.strides, c.strides.size());
    ASSERT_EQ(advice.found, c.found);
    if (!c.found) return;
    EXPECT_EQ(advice.suggested, c.suggested);
    // Every quick stride holds the run key at the suggestion, no slow one does.
    EXPECT_LE(advice.quick.longest, static_cast<std::uint32_t>(advice.suggested));
    EXPECT_GT(advice.slow.shortest, static_cast<std::uint32_t>(advice.suggested));
    EXPECT_EQ(advice.quick.count + advice.slow.count, c.strides.size());
    EXPECT_EQ(advice.quickRunning, c.quickRunning);
    EXPECT_EQ(advice.slowRunning, c.slowRunning);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Paces,
    testing::Values(
        PaceCase{"WalkAndJog", {980, 1010, 620, 600, 640, 990, 1020, 610}, 750, true, 810, 4, 0},
        PaceCase{"InAnyOrder", {600, 610, 620, 1000, 1000, 1000}, 1000, true, 810, 3, 3},
        PaceCase{"TheGapAtItsSmallest", {500, 500, 500, 600, 600, 600}, 0, true, 550, 0, 0},
        PaceCase{"ANarrowerGapIsOnePace", {500, 500, 500, 599, 599, 599}, 750, false, 0, 0, 0},
        PaceCase{"OnePace", {950, 980, 1000, 1010, 1040, 990}, 750, false, 0, 0, 0},
        PaceCase{"TwoQuickStridesAreNoPace", {600, 610, 1000, 1000, 1000, 1000}, 750, false, 0, 0, 0},
        PaceCase{"MissedStepsAreNoPace", {820, 860, 840, 1660, 1700, 1680}, 750, false, 0, 0, 0},
        PaceCase{"NoStrides", {}, 750, false, 0, 0, 0}),
    [](const testing::TestParamInfo<PaceCase>& info) { return info.param.what; });

// The example jog, replayed: its walking and jogging strides fall apart at the default threshold.
TEST(Pace, TellsTheExampleJogsTwoPacesApart) {
    const Walk jog = generateWalk(exampleJogPlan());
    Settings settings;
    settings.legUpThreshold = 2000;
    settings.prsKeyTime = 1000;
    const PaceAdvice advice = advisePace(strideTimes(replayReports(jog.reports, settings, 15).lifts, 15), 750);
    ASSERT_TRUE(advice.found);
    EXPECT_EQ(advice.quick.count, 9u);
    EXPECT_EQ(advice.slow.count, 9u);
    EXPECT_EQ(advice.quickRunning, 9u);
    EXPECT_EQ(advice.slowRunning, 0u);
    EXPECT_GT(advice.suggested, 750);
    EXPECT_LT(advice.suggested, 900);
}

}  // namespace
