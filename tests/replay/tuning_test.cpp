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

// Swings at these reports (15 ms apart) with these peaks.
std::vector<Swing> swingsAt(std::initializer_list<std::pair<std::size_t, std::int32_t>> swings) {
    std::vector<Swing> made;
    for (const auto& [report, peak] : swings) made.push_back(Swing{report, peak});
    return made;
}

// A walk of one stride every 60 reports (0.9 s) from report 0, with these peaks.
std::vector<Swing> walkOf(std::initializer_list<std::int32_t> peaks) {
    std::vector<Swing> swings;
    for (std::int32_t peak : peaks) swings.push_back(Swing{swings.size() * 60, peak});
    return swings;
}

TEST(Tuning, SwingsPeakWhereLegSwingIsLargest) {
    std::vector<InputReport> reports(8);
    const int values[] = {0, 5, 9, 3, 0, 200, 100, 1};
    for (std::size_t i = 0; i < reports.size(); ++i) reports[i].legSwing = static_cast<std::int16_t>(values[i]);
    const std::vector<Swing> swings = swingsOf(reports);
    ASSERT_EQ(swings.size(), 2u);
    EXPECT_EQ(swings[0].peakReport, 2u);
    EXPECT_EQ(swings[0].peak, 9);
    EXPECT_EQ(swings[1].peakReport, 5u);
    EXPECT_EQ(swings[1].peak, 200);
}

TEST(Tuning, AWeightShiftAsStrongAsAStepIsNoStep) {
    // Ten steps of 3000 in a rhythm; 5 s later a weight shift of 2500 that recurs at no stride.
    std::vector<Swing> swings = walkOf({3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000});
    swings.push_back(Swing{540 + 333, 2500});
    const ThresholdAdvice advice = adviseThreshold(swings, 2000, 15);
    ASSERT_TRUE(advice.found);
    EXPECT_EQ(advice.typicalStep, 3000);
    EXPECT_EQ(advice.floor, 1500);
    // From 2500 on the shift no longer lifts; at 3000 every step is missed.
    EXPECT_EQ(advice.lowest, 2500);
    EXPECT_EQ(advice.highest, 2950);
    EXPECT_EQ(advice.suggested, 2500 + 450 * 3 / 4);
    EXPECT_EQ(advice.atSuggested.steps, 10u);
    EXPECT_EQ(advice.atSuggested.stepsLifted, 10u);
    EXPECT_EQ(advice.atSuggested.others, 1u);
    EXPECT_EQ(advice.atSuggested.othersLifted, 0u);
    EXPECT_EQ(advice.atCurrent.othersLifted, 1u);
}

TEST(Tuning, WeakStepsTwoInARowLowerTheThreshold) {
    // At 2000 the strong steps alone lift, 2.7 s apart at the weak pairs: no rhythm, so the
    // steps are found lower down. Two weak steps in a row stop the walk; one alone lets the key up
    // briefly at most.
    const std::vector<Swing> swings = walkOf({3000, 3000, 1700, 1700, 3000, 3000, 1700, 1700, 3000, 3000});
    const ThresholdAdvice advice = adviseThreshold(swings, 2000, 15);
    ASSERT_TRUE(advice.found);
    EXPECT_EQ(advice.typicalStep, 3000);
    EXPECT_EQ(advice.lowest, 1500);
    EXPECT_EQ(advice.highest, 1650);
    EXPECT_EQ(advice.suggested, 1612);
    EXPECT_EQ(advice.atSuggested.stepsLifted, 10u);
    EXPECT_EQ(advice.atCurrent.stepsLifted, 6u);
    // A single weak step among strong ones weighs nothing: the threshold is not lowered for it.
    const ThresholdAdvice single = adviseThreshold(walkOf({3000, 3000, 1700, 3000, 3000, 1700, 3000, 3000}), 2000, 15);
    ASSERT_TRUE(single.found);
    EXPECT_GT(single.suggested, 1700);
}

TEST(Tuning, NoSuggestionWithoutARhythm) {
    EXPECT_FALSE(adviseThreshold(std::vector<Swing>{}, 2000, 15).found);
    // Swings 5 s apart, and three of which the strides are not alike (0.9 s, then 1.5 s).
    EXPECT_FALSE(adviseThreshold(swingsAt({{0, 3000}, {333, 3000}, {666, 3000}}), 2000, 15).found);
    EXPECT_FALSE(adviseThreshold(swingsAt({{0, 3000}, {60, 3000}, {160, 3000}}), 2000, 15).found);
    // 0.9 s, then 1.8 s: a weak step between the last two, a rhythm.
    EXPECT_TRUE(adviseThreshold(swingsAt({{0, 3000}, {60, 3000}, {180, 3000}}), 2000, 15).found);
    // Lifts 0.3 s apart are one stride each time: no rhythm either.
    EXPECT_FALSE(adviseThreshold(swingsAt({{0, 3000}, {20, 3000}, {40, 3000}}), 2000, 15).found);
}

TEST(Tuning, FindsTheStepsOfTheExampleWalk) {
    const Walk walk = generateWalk(exampleWalkPlan());
    const ThresholdAdvice advice = adviseThreshold(swingsOf(walk.reports), 2000, 15);
    ASSERT_TRUE(advice.found);
    // The two weak steps, under half a typical one, are neither steps nor other movements: each
    // lies alone among strong steps, and the key stays down through it.
    std::size_t weak = 0;
    for (const GeneratedStep& step : walk.steps) weak += step.amplitude < advice.typicalStep / 2 ? 1 : 0;
    EXPECT_EQ(weak, 2u);
    EXPECT_EQ(advice.atCurrent.steps, walk.steps.size() - weak);
    EXPECT_EQ(advice.atCurrent.others, 0u);
    EXPECT_EQ(advice.atSuggested.stepsLifted, walk.steps.size() - weak);
    EXPECT_GT(advice.suggested, 2000);
}

// --- The pace of the lifts ---------------------------------------------------------------------

std::vector<Lift> liftsAt(std::initializer_list<std::size_t> reports) {
    std::vector<Lift> lifts;
    for (std::size_t report : reports) lifts.push_back(Lift{report, report + 5, 3000});
    return lifts;
}

// The detector advice: adaptiveDetection 1 where, at the same threshold, it keeps the key down at
// more of a walk's steps, or presses less; not where it does as well, and nothing for a run
// without a walk, nor for a player of adaptiveDetection 1 already.
TEST(Tuning, SuggestsTheAdaptiveDetectorWhereItCatchesMoreOrPressesLess) {
    const auto walkOfSteps = [](double stride, double peak) {
        WalkPlan plan;
        WalkSegment standing;
        standing.standReports = 100;
        WalkSegment walking;
        for (int i = 0; i < 8; ++i) walking.steps.push_back({stride, peak});
        plan.segments = {standing, walking, standing};
        return generateWalk(plan).reports;
    };
    Settings fixed;  // the template's values
    fixed.legUpThreshold = 2000;
    fixed.prsKeyTime = 1000;
    Settings adaptive = fixed;
    adaptive.adaptiveDetection = 1;
    const struct {
        const char* name;
        std::vector<InputReport> reports;
        Settings settings;
        bool suggested;
        std::size_t steps;
    } cases[] = {
        // Steps of 1500 that the template's threshold never lifts on: the adaptive rules' moving
        // threshold, never under half of 2000, does.
        {"a weak walker", walkOfSteps(1.1, 1500), fixed, true, 8},
        // Strong steps at an even pace, which both detectors hold the key down through: the
        // template's stays.
        {"a strong walker", walkOfSteps(1.0, 3000), fixed, false, 8},
        {"standing", walkOfSteps(1.1, 0), fixed, false, 0},
        {"adaptive already", walkOfSteps(1.1, 1500), adaptive, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DetectorAdvice advice = adviseDetector(c.reports, c.settings, 15);
        EXPECT_EQ(advice.suggested, c.suggested);
        EXPECT_EQ(advice.steps, c.steps);
        EXPECT_EQ(advisedDetector(advice, c.settings).adaptiveDetection, c.suggested ? 1 : c.settings.adaptiveDetection);
        if (c.suggested) {
            EXPECT_TRUE(advice.adaptive.stepsCaught > advice.fixed.stepsCaught ||
                        advice.adaptive.presses < advice.fixed.presses);
        }
    }
}

TEST(Pace, StridesRunFromLiftToLiftWithoutThePausesAndTheDoubleLifts) {
    // 15 ms a report: 600, 1005 and 1995 ms, 2010 ms (a pause, left out), then 45 ms (the same stride).
    EXPECT_EQ(strideTimes(liftsAt({0, 40, 107, 240, 374, 377}), 15), (std::vector<std::uint32_t>{600, 1005, 1995}));
    // A lift 0.3 s after a stride began is part of it; the next stride is timed from the first.
    EXPECT_EQ(strideTimes(liftsAt({0, 20, 60, 89, 90}), 15), (std::vector<std::uint32_t>{900, 450}));
    EXPECT_TRUE(strideTimes(liftsAt({7}), 15).empty());
    // 0.3 s of reports around a reconnect that took 2 s: a pause, not a quick stride.
    const ControllerGap reconnect[] = {{50, 2000}};
    EXPECT_EQ(strideTimes(liftsAt({0, 40, 60}), 15, reconnect), (std::vector<std::uint32_t>{600}));
}

TEST(Pace, AMissedLiftPeaksInTheMiddleOfItsStride) {
    // Strides of 60 reports: the middle fifth is reports 24 to 36 of each.
    const std::vector<Lift> lifts = liftsAt({0, 60, 120, 180});
    const std::vector<Swing> swings = swingsAt({{0, 3000}, {30, 1500}, {60, 3000}, {75, 1500}, {120, 3000},
                                                {150, 900}, {180, 3000}});
    EXPECT_EQ(missedLifts(lifts, swings, 2000, 15), (std::vector<bool>{true, false, false}));
}

struct PaceCase {
    const char* what;
    std::vector<std::uint32_t> strides;
    std::vector<bool> missed;
    std::int32_t runKeyTime;
    bool found;
    std::int32_t suggested;
    std::size_t quickRunning;
    std::size_t slowRunning;
};

class Paces : public testing::TestWithParam<PaceCase> {};

TEST_P(Paces, ShowTwoPacesOnlyOfARunBesideAWalk) {
    const PaceCase& c = GetParam();
    const PaceAdvice advice = advisePace(c.strides, c.missed, c.runKeyTime);
    EXPECT_EQ(advice.strides, c.strides.size());
    ASSERT_EQ(advice.found, c.found);
    if (!c.found) return;
    EXPECT_EQ(advice.suggested, c.suggested);
    // Every quick stride counts as quick at the suggestion, no slow one does.
    EXPECT_LE(advice.quick.longest, static_cast<std::uint32_t>(advice.suggested));
    EXPECT_GT(advice.slow.shortest, static_cast<std::uint32_t>(advice.suggested));
    EXPECT_EQ(advice.quick.count + advice.slow.count, c.strides.size());
    EXPECT_EQ(advice.quickRunning, c.quickRunning);
    EXPECT_EQ(advice.slowRunning, c.slowRunning);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Paces,
    testing::Values(
        PaceCase{"WalkAndJog", {980, 1010, 620, 600, 640, 990, 1020, 610}, {}, 750, true, 808, 4, 0},
        PaceCase{"InAnyOrder", {600, 610, 620, 1000, 1000, 1000}, {}, 1000, true, 809, 3, 3},
        PaceCase{"TheGapAtItsSmallest", {500, 500, 500, 600, 600, 600}, {}, 0, true, 550, 0, 0},
        PaceCase{"ANarrowerGapIsOnePace", {500, 500, 500, 599, 599, 599}, {}, 750, false, 0, 0, 0},
        PaceCase{"OnePace", {950, 980, 1000, 1010, 1040, 990}, {}, 750, false, 0, 0, 0},
        PaceCase{"ABriskWalkIsNoRun", {850, 860, 870, 1150, 1160, 1170}, {}, 750, false, 0, 0, 0},
        PaceCase{"TwoQuickStridesAreNoPace", {600, 610, 1000, 1000, 1000, 1000}, {}, 750, false, 0, 0, 0},
        // Twice the quick pace: a slow walk beside a jog, unless a lift was missed in its strides.
        PaceCase{"ASlowWalk", {600, 610, 620, 1200, 1210, 1220}, {}, 750, true, 910, 3, 0},
        PaceCase{"MissedLiftsAreNoPace", {600, 610, 620, 1200, 1210, 1220}, {false, false, false, true, true, false},
                 750, false, 0, 0, 0},
        PaceCase{"NoStrides", {}, {}, 750, false, 0, 0, 0}),
    [](const testing::TestParamInfo<PaceCase>& info) { return info.param.what; });

// The example jog, replayed: its walking and jogging strides fall apart at the default threshold.
TEST(Pace, TellsTheExampleJogsTwoPacesApart) {
    const Walk jog = generateWalk(exampleJogPlan());
    Settings settings;
    settings.legUpThreshold = 2000;
    settings.prsKeyTime = 1000;
    const PaceAdvice advice = advisePace(strideTimes(replayReports(jog.reports, settings, 15).lifts, 15), {}, 750);
    ASSERT_TRUE(advice.found);
    EXPECT_EQ(advice.quick.count, 9u);
    EXPECT_EQ(advice.slow.count, 9u);
    EXPECT_EQ(advice.quickRunning, 9u);
    EXPECT_EQ(advice.slowRunning, 0u);
    EXPECT_GT(advice.suggested, 750);
    EXPECT_LT(advice.suggested, 900);
}

}  // namespace
