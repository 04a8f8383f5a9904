// stepwright-replay on a log that the program wrote itself: the test build of the program
// (stepwright-sim) walks a generated walk at debugLog 2, and the replay with the same settings
// presses the key as often as the program did.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text_file.hpp"
#include "replay/raw_log.hpp"
#include "replay/replay.hpp"
#include "replay/walk.hpp"
#include "sim/scenario_lines.hpp"
#include "sim/trace_reader.hpp"
#include "support/process.hpp"
#include "support/settings_file.hpp"
#include "support/temporary_directory.hpp"

namespace {

using testSupport::ProcessResult;
using testSupport::SettingsFile;
using testSupport::TemporaryDirectory;

std::string onDisk(const std::string& text) {
    const std::vector<std::uint8_t> disk = platform::toDiskLineEnds(text);
    return {disk.begin(), disk.end()};
}

std::string fromDisk(const std::string& disk) {
    const std::vector<std::uint8_t> text = platform::fromDiskLineEnds({disk.begin(), disk.end()});
    return {text.begin(), text.end()};
}

// Standing, SL held to switch conversion on, six steps of which the third is weak, standing
// until the key is up, SR held to end the program.
WalkPlan programWalkPlan() {
    WalkPlan plan;
    plan.noise = 20;
    plan.seed = 7;
    std::vector<PlannedStep> steps;
    for (double amplitude : {4200, 3900, 1800, 4300, 4000, 4400}) steps.push_back({0.75, amplitude});
    plan.segments = {{10, 0, 0, {}},         {105, buttonSl, 0, {}}, {30, 0, 0, {}},
                     {0, 0, 0, steps},       {90, 0, 0, {}},        {101, buttonSr, 0, {}}};
    return plan;
}

std::string rawDirective(const InputReport& report) {
    std::string line = "raw";
    std::array<char, 4> hex{};
    for (std::size_t i = 0; i < inputReadLength; ++i) {
        std::snprintf(hex.data(), hex.size(), " %02x", report.buffer[i]);
        line += hex.data();
    }
    return line + "\n";
}

// The holds come at once, one report after another; the walk at the controller's 15 ms.
std::string scenarioOf(const Walk& walk) {
    std::string scenario = sim::leftJoyCon() + "interval 0\n";
    const std::size_t walkStart = walk.steps.front().startReport;
    const std::size_t srStart = walk.reports.size() - 101;
    for (std::size_t i = 0; i < walk.reports.size(); ++i) {
        if (i == walkStart) scenario += "interval 15\n";
        if (i == srStart) scenario += "interval 0\n";
        scenario += rawDirective(walk.reports[i]);
    }
    return scenario;
}

std::size_t keyDownsInTrace(const sim::Trace& trace) {
    std::size_t downs = 0;
    for (const sim::TraceLine& line : trace.ofKind("sendinput")) {
        const std::string flags = line.named("flags");
        if (!flags.empty()) downs += (std::stoul(flags, nullptr, 16) & 0x2) == 0 ? 1 : 0;  // no KEYEVENTF_KEYUP
    }
    return downs;
}

// The test build of the program, run in `directory` with the scenario file `scenario` there; its
// trace goes to trace.txt beside it.
ProcessResult runSimulatedProgram(const TemporaryDirectory& directory, const std::string& scenario) {
    return testSupport::runProcess(
        {.program = STEPWRIGHT_SIM_EXE,
         .workingDirectory = directory.path(),
         .environment = {"STEPWRIGHT_SIM_SCENARIO=" + (directory.path() / scenario).string(),
                         "STEPWRIGHT_SIM_TRACE=" + (directory.path() / "trace.txt").string()}});
}

std::string liftsAndPresses(const ReplayTimeline& timeline) {
    const std::size_t lifts = timeline.lifts.size(), presses = timeline.keySpans.size();
    return std::to_string(lifts) + (lifts == 1 ? " lift, " : " lifts, ") + std::to_string(presses) +
           (presses == 1 ? " key press," : " key presses,");
}

TEST(ReplayOfTheProgramsLog, PressesTheKeyAsTheProgramDid) {
    const Walk walk = generateWalk(programWalkPlan());
    TemporaryDirectory directory;
    directory.write("setting.cfg", onDisk(SettingsFile{.debugLog = 2}.text()));
    directory.write("walk.scn", scenarioOf(walk));
    const ProcessResult program = runSimulatedProgram(directory, "walk.scn");
    ASSERT_FALSE(program.timedOut);
    ASSERT_EQ(program.status, 0) << program.out << program.err;

    // The program logged every report as it received it.
    const ParseResult<LogContent> log = readLog(fromDisk(directory.read("stepwright.log")));
    ASSERT_TRUE(log.ok) << log.line << ": " << log.message;
    ASSERT_EQ(log.value.runs.size(), 1u);
    ASSERT_EQ(log.value.runs[0].reports.size(), walk.reports.size());
    for (std::size_t i = 0; i < walk.reports.size(); ++i)
        ASSERT_EQ(log.value.runs[0].reports[i].buffer, walk.reports[i].buffer) << "report " << i;

    Settings settings;
    settings.legUpThreshold = 2000;
    settings.prsKeyTime = 1000;
    const ReplayTimeline timeline = replayReports(log.value.runs[0].reports, settings, 15);
    EXPECT_EQ(timeline.keySpans.size(), keyDownsInTrace(sim::readTrace(directory.path() / "trace.txt")));
    EXPECT_EQ(timeline.keySpans.size(), 2u);  // the weak step is missed and the key comes up

    const ProcessResult run =
        testSupport::runProcess({.program = STEPWRIGHT_REPLAY_EXE, .workingDirectory = directory.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("legUpThreshold 2000 and prsKeyTime 1000 ms (setting.cfg)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(liftsAndPresses(timeline)), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("SL was held long enough to switch conversion 1 time"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("SR was held long enough to end the program"), std::string::npos) << run.out;

    // A threshold under the weak step keeps the key down through the whole walk.
    const ProcessResult lower = testSupport::runProcess({.program = STEPWRIGHT_REPLAY_EXE,
                                                         .arguments = {"--legUpThreshold", "1400"},
                                                         .workingDirectory = directory.path()});
    ASSERT_EQ(lower.status, 0) << lower.err;
    EXPECT_NE(lower.out.find("6 lifts, 1 key press,"), std::string::npos) << lower.out;
}

// A run with a controller that was lost and came back (autoReconnect): the log holds one run,
// the time without a controller between its two connections, and the replay presses the key
// as often as the program did, the tool telling the connections apart and drawing the gap.
TEST(ReplayOfTheProgramsLog, ReplaysARunWithTwoConnectionsAsOneRun) {
    TemporaryDirectory directory;
    directory.write("setting.cfg", onDisk(SettingsFile{.prsKeyTime = 60000, .debugLog = 2, .autoReconnect = 1}.text()));
    directory.write("back.scn",
                    sim::leftJoyCon() +
                    "interval 0\n" + sim::switchOn() + "report\n" + sim::lift() + "report count=3\n"
                    "disconnect\nreappear 1500\n"
                    "interval 15\nreport count=5\n" + sim::lift() + "report count=3\n"
                    "interval 0\n" + sim::srHold());
    const ProcessResult program = runSimulatedProgram(directory, "back.scn");
    ASSERT_FALSE(program.timedOut);
    ASSERT_EQ(program.status, 0) << program.out << program.err;

    const ParseResult<LogContent> log = readLog(fromDisk(directory.read("stepwright.log")));
    ASSERT_TRUE(log.ok) << log.line << ": " << log.message;
    ASSERT_EQ(log.value.runs.size(), 1u);
    const LogRun& run = log.value.runs[0];
    EXPECT_EQ(run.reports.size(), 106u + 9u + 101u);
    ASSERT_EQ(run.gaps.size(), 1u);
    EXPECT_EQ(run.gaps[0].beforeReport, 106u);
    EXPECT_GE(run.gaps[0].milliseconds, 1500u);
    EXPECT_LE(run.gaps[0].milliseconds, 3000u);

    Settings settings;
    settings.legUpThreshold = 2000;
    settings.prsKeyTime = 60000;
    const ReplayTimeline timeline = replayReports(run.reports, settings, 15, run.gaps);
    EXPECT_EQ(timeline.keySpans.size(), keyDownsInTrace(sim::readTrace(directory.path() / "trace.txt")));
    ASSERT_EQ(timeline.keySpans.size(), 2u);
    EXPECT_EQ(timeline.keySpans[0].releaseReport, 106u);  // up at the loss, as the program let it up

    const ProcessResult replay = testSupport::runProcess(
        {.program = STEPWRIGHT_REPLAY_EXE, .arguments = {"--svg", "back.svg"}, .workingDirectory = directory.path()});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_NE(replay.out.find(": 1 run,"), std::string::npos) << replay.out;
    EXPECT_NE(replay.out.find("2 connections: 1 time without a controller"), std::string::npos) << replay.out;
    EXPECT_NE(replay.out.find(liftsAndPresses(timeline)), std::string::npos) << replay.out;
    EXPECT_NE(directory.read("back.svg").find("class=\"noController\""), std::string::npos);
}

// Both Joy-Cons (joyConMode 2): the log holds both controllers' reports, and the replay through
// the two legs presses the key as often as the program did, with each leg's lifts, and draws
// both legs.
TEST(ReplayOfTheProgramsLog, ReplaysATwoControllerRunThroughBothLegs) {
    TemporaryDirectory directory;
    directory.write("setting.cfg", onDisk(SettingsFile{.prsKeyTime = 300, .debugLog = 2, .joyConMode = 2}.text()));
    // Left steps at about 2000 and 3500 ms, the right's at about 2250 ms (pressing nothing new)
    // and 5000 ms (a press of its own); before each step the other thigh swings back (the right's
    // raw swing the other way round).
    const std::string leftStep = "report swing=3000 count=4\nreport swing=-1500 count=9\n";
    const std::string rightStep = "report swing=-3000 count=4\nreport swing=1500 count=9\n";
    directory.write("both.scn",
                    sim::leftJoyCon() + sim::rightJoyCon() + "interval 15\n" + sim::switchOn() +
                        "report count=19\n" + leftStep + "report count=87\n" + leftStep + "report count=80\n" +
                        "report swing=-1500 count=20\nreport count=180\n" + sim::srHold() + sim::rightTimeline() +
                        "interval 15\n" + "report count=100\nreport swing=1500 count=10\nreport count=13\n" +
                        rightStep + "report count=64\nreport swing=1500 count=10\nreport count=96\n" + rightStep +
                        "report count=400\n");
    const ProcessResult program = runSimulatedProgram(directory, "both.scn");
    ASSERT_FALSE(program.timedOut);
    ASSERT_EQ(program.status, 0) << program.out << program.err;

    const ParseResult<LogContent> log = readLog(fromDisk(directory.read("stepwright.log")));
    ASSERT_TRUE(log.ok) << log.line << ": " << log.message;
    const LogRun& run = log.value.runs[0];
    ASSERT_FALSE(run.rightReports.empty());
    Settings settings;
    settings.legUpThreshold = 2000;
    settings.prsKeyTime = 300;
    const ReplayTimeline timeline = replayTwoLegs(run.reports, run.rightReports, settings, 15, run.resumes);
    EXPECT_EQ(timeline.lifts.size(), 2u);
    EXPECT_EQ(timeline.rightLifts.size(), 2u);
    EXPECT_EQ(timeline.keySpans.size(), keyDownsInTrace(sim::readTrace(directory.path() / "trace.txt")));
    EXPECT_EQ(timeline.keySpans.size(), 3u);
    EXPECT_TRUE(timeline.stopped);

    const ProcessResult replay = testSupport::runProcess(
        {.program = STEPWRIGHT_REPLAY_EXE, .arguments = {"--svg", "both.svg"}, .workingDirectory = directory.path()});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_NE(replay.out.find("the right leg: 2 lifts"), std::string::npos) << replay.out;
    const std::string svg = directory.read("both.svg");
    EXPECT_NE(svg.find("class=\"rightLegSwing\""), std::string::npos);
    EXPECT_NE(svg.find("class=\"rightLift\""), std::string::npos);
    EXPECT_NE(svg.find("class=\"legSwing\""), std::string::npos);
}

// A log whose last run was cut off mid-line (a kill, a power cut, a full disk), and a run of the
// program appended to it: the cut line stands alone, and the replay leaves it out with one
// warning and replays both runs.
TEST(ReplayOfTheProgramsLog, ReplaysTheRunAfterOneThatWasCutOff) {
    TemporaryDirectory directory;
    std::vector<InputReport> reports(3);
    for (InputReport& report : reports) report.buffer[0] = standardReportId;
    const std::string cutRun = rawLogText("2020-11-3 9:5:7", reports);
    directory.write("stepwright.log", onDisk(cutRun + cutRun.substr(cutRun.find("48"), 30)));
    directory.write("setting.cfg", onDisk(SettingsFile{.debugLog = 2}.text()));
    directory.write("end.scn", sim::leftJoyCon() + "interval 0\n" + sim::srHold());
    const ProcessResult program = runSimulatedProgram(directory, "end.scn");
    ASSERT_FALSE(program.timedOut);
    ASSERT_EQ(program.status, 0) << program.out << program.err;

    const ParseResult<LogContent> log = readLog(fromDisk(directory.read("stepwright.log")));
    ASSERT_TRUE(log.ok) << log.line << ": " << log.message;
    ASSERT_EQ(log.value.runs.size(), 2u);
    EXPECT_EQ(log.value.runs[0].reports.size(), 3u);
    EXPECT_EQ(log.value.runs[1].reports.size(), 101u);
    EXPECT_EQ(log.value.cutRunEnds, std::vector<std::size_t>{7});

    const ProcessResult replay =
        testSupport::runProcess({.program = STEPWRIGHT_REPLAY_EXE, .workingDirectory = directory.path()});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_NE(replay.err.find("stepwright.log:7: a run's last line is incomplete"), std::string::npos) << replay.err;
    EXPECT_NE(replay.out.find(": 2 runs"), std::string::npos) << replay.out;
}

}  // namespace
