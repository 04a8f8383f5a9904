// The replay through the step detector: the key timeline of a walk, and how the settings move it.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "replay/replay.hpp"
#include "replay/walk.hpp"

namespace {

Settings settingsWith(std::int32_t legUpThreshold, std::int32_t prsKeyTime) {
    Settings settings;
    settings.legUpThreshold = legUpThreshold;
    settings.prsKeyTime = prsKeyTime;
    return settings;
}

std::vector<InputReport> swings(std::initializer_list<int> values, std::uint8_t buttons = 0) {
    std::vector<InputReport> reports;
    for (int value : values) {
        InputReport report;
        report.legSwing = static_cast<std::int16_t>(value);
        report.buttons = buttons;
        reports.push_back(report);
    }
    return reports;
}

void append(std::vector<InputReport>& reports, const std::vector<InputReport>& more) {
    reports.insert(reports.end(), more.begin(), more.end());
}

std::vector<PlannedStep> steps(std::initializer_list<double> amplitudes, double period) {
    std::vector<PlannedStep> planned;
    for (double amplitude : amplitudes) planned.push_back({period, amplitude});
    return planned;
}

// A noiseless walk: standing, the steps, standing long enough for the key to come up.
Walk cleanWalk(const std::vector<PlannedStep>& planned) {
    WalkPlan plan;
    plan.segments = {{20, 0, 0, {}}, {0, 0, 0, planned}, {200, 0, 0, {}}};
    return generateWalk(plan);
}

// The first report more than prsKeyTime after a lift: elapsed times are whole intervals.
std::size_t releaseAfter(std::size_t liftReport, std::int32_t prsKeyTime, std::uint32_t interval) {
    return liftReport + static_cast<std::size_t>(prsKeyTime) / interval + 1;
}

// The lifts of a span are those from its press to its release; the key comes up at the first
// report more than prsKeyTime after the span's last lift.
void expectReleasesAfterTheLastLift(const ReplayTimeline& timeline, std::int32_t prsKeyTime,
                                    std::uint32_t interval) {
    for (const KeySpan& span : timeline.keySpans) {
        std::size_t lastLift = span.pressReport;
        for (const Lift& lift : timeline.lifts)
            if (lift.report >= span.pressReport && lift.report < span.releaseReport) lastLift = lift.report;
        EXPECT_EQ(span.releaseReport, releaseAfter(lastLift, prsKeyTime, interval)) << "pressed at " << span.pressReport;
    }
}

TEST(Replay, WalkingInPlaceHoldsTheKeyUntilTheHoldTimeAfterTheLastLift) {
    const Walk walk = cleanWalk(steps({4000, 4200, 3900, 4100, 4000, 4300}, 0.9));
    const ReplayTimeline timeline = replayReports(walk.reports, settingsWith(2000, 1000), 15);

    ASSERT_EQ(timeline.lifts.size(), walk.steps.size());
    for (std::size_t i = 0; i < walk.steps.size(); ++i) {
        const Lift& lift = timeline.lifts[i];
        // Each step lifts at its first report above the threshold, on the way up.
        EXPECT_GE(lift.report, walk.steps[i].startReport);
        EXPECT_LE(lift.report, walk.steps[i].peakReport);
        EXPECT_GT(walk.reports[lift.report].legSwing, 2000);
        EXPECT_LE(walk.reports[lift.report - 1].legSwing, 2000);
        // ... and the leg goes down at the first report at 0 or below.
        EXPECT_LE(walk.reports[lift.downReport].legSwing, 0);
        for (std::size_t r = lift.report; r < lift.downReport; ++r) EXPECT_GE(walk.reports[r].legSwing, 1);
        EXPECT_NEAR(lift.peak, walk.steps[i].amplitude, 0.02 * walk.steps[i].amplitude);
    }
    ASSERT_EQ(timeline.keySpans.size(), 1u);
    EXPECT_EQ(timeline.keySpans[0].pressReport, timeline.lifts.front().report);
    EXPECT_EQ(timeline.keySpans[0].releaseReport, timeline.lifts.back().report + 67);  // 67 x 15 ms > 1000 ms
    EXPECT_FALSE(timeline.stopped);
}

struct SettingsCase {
    const char* what;
    std::int32_t legUpThreshold;
    std::int32_t prsKeyTime;
    std::uint32_t interval;
    std::size_t lifts;
    std::size_t presses;
};

class ReplaySettings : public testing::TestWithParam<SettingsCase> {};

// Strong and weak steps in turn, 0.7 s apart: the strong ones are 1.4 s apart.
TEST_P(ReplaySettings, MoveTheKeyTimelineAsTheRulesSay) {
    const SettingsCase& c = GetParam();
    const Walk walk = cleanWalk(steps({4000, 2600, 4000, 2600, 4000, 2600, 4000, 2600}, 0.7));
    const ReplayTimeline timeline = replayReports(walk.reports, settingsWith(c.legUpThreshold, c.prsKeyTime), c.interval);
    EXPECT_EQ(timeline.lifts.size(), c.lifts);
    EXPECT_EQ(timeline.keySpans.size(), c.presses);
    expectReleasesAfterTheLastLift(timeline, c.prsKeyTime, c.interval);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaySettings,
    testing::Values(SettingsCase{"EveryStepLiftsAndTheKeyStaysDown", 2000, 1000, 15, 8, 1},
                    SettingsCase{"AboveTheWeakStepsTheKeyComesUpBetweenStrongOnes", 3000, 1000, 15, 4, 4},
                    SettingsCase{"ALongerHoldBridgesTheGaps", 3000, 1500, 15, 4, 1},
                    SettingsCase{"AboveEveryStepNothingLifts", 4500, 1000, 15, 0, 0},
                    SettingsCase{"AHoldShorterThanTheStepsLetsTheKeyUpEachTime", 2000, 600, 15, 8, 8},
                    SettingsCase{"ALongerIntervalSpreadsTheSameReports", 2000, 1000, 30, 8, 8}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.what; });

TEST(Replay, ConversionCountsAsOnFromTheFirstReportWhateverSLDoes) {
    std::vector<InputReport> reports = swings({3000, 0});
    for (int i = 0; i < 150; ++i) append(reports, swings({0}, buttonSl));  // would switch conversion off
    append(reports, swings({3000, 0}));
    const ReplayTimeline timeline = replayReports(reports, settingsWith(2000, 5000), 15);

    ASSERT_EQ(timeline.lifts.size(), 2u);
    EXPECT_EQ(timeline.lifts[0].report, 0u);
    EXPECT_EQ(timeline.lifts[1].report, 152u);
    ASSERT_EQ(timeline.keySpans.size(), 1u);
    EXPECT_EQ(timeline.keySpans[0].pressReport, 0u);
    EXPECT_EQ(timeline.conversionSwitches, 1u);
}

TEST(Replay, SRHeldEndsTheReplayAndLetsTheKeyUp) {
    std::vector<InputReport> reports = swings({3000, 0});
    for (int i = 0; i < 101; ++i) append(reports, swings({0}, buttonSr));
    append(reports, swings({3000, 0, 3000}));  // never replayed: the program has ended
    const ReplayTimeline timeline = replayReports(reports, settingsWith(2000, 5000), 15);

    EXPECT_TRUE(timeline.stopped);
    EXPECT_EQ(timeline.stopReport, 102u);
    EXPECT_EQ(timeline.lifts.size(), 1u);
    ASSERT_EQ(timeline.keySpans.size(), 1u);
    EXPECT_EQ(timeline.keySpans[0].releaseReport, 102u);
}

TEST(Replay, AKeyStillDownAtTheEndStaysDownToTheLastReport) {
    const std::vector<InputReport> reports = swings({0, 3000, 0, 0});
    const ReplayTimeline timeline = replayReports(reports, settingsWith(2000, 1000), 15);
    ASSERT_EQ(timeline.keySpans.size(), 1u);
    EXPECT_EQ(timeline.keySpans[0].pressReport, 1u);
    EXPECT_EQ(timeline.keySpans[0].releaseReport, 4u);
}

TEST(Replay, ALiftPeaksAtTheLargestSwingWhileTheLegIsUp) {
    const std::vector<InputReport> reports = swings({0, 2500, 3100, 2800, 1, 0, 2100, 2001, -5});
    const ReplayTimeline timeline = replayReports(reports, settingsWith(2000, 1000), 15);
    ASSERT_EQ(timeline.lifts.size(), 2u);
    EXPECT_EQ(timeline.lifts[0].report, 1u);
    EXPECT_EQ(timeline.lifts[0].peak, 3100);
    EXPECT_EQ(timeline.lifts[0].downReport, 5u);
    EXPECT_EQ(timeline.lifts[1].report, 6u);
    EXPECT_EQ(timeline.lifts[1].peak, 2100);
    EXPECT_EQ(timeline.lifts[1].downReport, 8u);
}

// The example jog replayed with a run key: it goes down at the second lift of the jog, which ends
// its first stride within runKeyTime, a jog's swing (5600 against the walk's 4200), stays down
// through the jog, and comes up at the first report more than runKeyTime after the jog's last
// lift, with the step key still down.
TEST(Replay, AJogHoldsTheRunKeyFromItsFirstQuickStrideToRunKeyTimeAfterItsLast) {
    const Walk jog = generateWalk(exampleJogPlan());
    Settings settings = settingsWith(2000, 1000);
    settings.runKeyTime = 750;
    const ReplayTimeline timeline = replayReports(jog.reports, settings, 15);

    ASSERT_EQ(timeline.lifts.size(), 19u);
    ASSERT_EQ(timeline.runKeySpans.size(), 1u);
    const KeySpan& run = timeline.runKeySpans[0];
    EXPECT_EQ(run.pressReport, timeline.lifts[6].report);  // the 5 walking strides, then the jog's first
    EXPECT_EQ(run.releaseReport, timeline.lifts[14].report + 51);  // 51 x 15 ms > 750 ms
    ASSERT_EQ(timeline.keySpans.size(), 1u);
    EXPECT_LT(timeline.keySpans[0].pressReport, run.pressReport);
    EXPECT_GT(timeline.keySpans[0].releaseReport, run.releaseReport);

    settings.runKeyTime = 0;
    EXPECT_TRUE(replayReports(jog.reports, settings, 15).runKeySpans.empty());
}

// A time without a controller: the key comes up where the connection was lost, and the next
// connection starts with the leg down, so its first lift presses; its reports come after the gap.
TEST(Replay, ATimeWithoutAControllerLetsTheKeyUpAndStartsTheLegAnew) {
    std::vector<InputReport> reports = swings({0, 3000, 3000});  // 0-2: a lift, the leg still up
    append(reports, swings({3000, 0, 3000, 0}));                  // 3-6: a new connection
    const ControllerGap gaps[] = {{3, 500}};
    const ReplayTimeline timeline = replayReports(reports, settingsWith(2000, 1000), 15, gaps);
    ASSERT_EQ(timeline.keySpans.size(), 2u);
    EXPECT_EQ(timeline.keySpans[0].pressReport, 1u);
    EXPECT_EQ(timeline.keySpans[0].releaseReport, 3u);
    EXPECT_EQ(timeline.keySpans[1].pressReport, 3u);
    ASSERT_EQ(timeline.lifts.size(), 3u);
    EXPECT_EQ(timeline.lifts[0].downReport, 3u);
    EXPECT_EQ(timeline.lifts[1].report, 3u);
    EXPECT_EQ(timeline.lifts[2].report, 5u);

    // In time, the reports of the new connection come after the gap.
    EXPECT_DOUBLE_EQ(reportSeconds(2, 15, gaps), 0.030);
    EXPECT_DOUBLE_EQ(reportSeconds(3, 15, gaps), 0.545);
}

}  // namespace
