// stepwright-replay run as a process: on generated logs, on the example, on bad input, and on a
// log that the test build of the program wrote itself.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_file.hpp"
#include "replay/raw_log.hpp"
#include "replay/replay.hpp"
#include "replay/tuning.hpp"
#include "replay/walk.hpp"
#include "support/process.hpp"
#include "support/settings_file.hpp"
#include "support/temporary_directory.hpp"

namespace {

using testSupport::ProcessResult;
using testSupport::SettingsFile;
using testSupport::TemporaryDirectory;

const std::string replayProgram = STEPWRIGHT_REPLAY_EXE;

// A text as the program's text mode leaves it on disk.
std::string onDisk(const std::string& text) {
    // The conversion works on bytes, so the text goes out as a byte vector and comes back as a
    // string of the same bytes, ready for `directory.write`.
    const std::vector<std::uint8_t> disk = platform::toDiskLineEnds(text);
    return {disk.begin(), disk.end()};
}

// The temporary directory is the working directory of the process, so relative names in
// `arguments`, the default log stepwright.log and setting.cfg are all looked up there. Tests
// sharing no directory therefore can't see one another's logs or settings.
ProcessResult replay(const TemporaryDirectory& directory, const std::vector<std::string>& arguments) {
    return testSupport::runProcess(
        {.program = replayProgram, .arguments = arguments, .workingDirectory = directory.path()});
}

// Sets the two values most tests vary and leaves the other fields at the defaults of `Settings`. A
// test that needs `runKeyTime` or `adaptiveDetection` sets it on the result before calling
// `replayReports`.
Settings settingsWith(std::int32_t legUpThreshold, std::int32_t prsKeyTime) {
    Settings settings;
    settings.legUpThreshold = legUpThreshold;
    settings.prsKeyTime = prsKeyTime;
    return settings;
}

// "17 lifts, 4 key presses", as the tool words what the replay found.
std::string liftsAndPresses(const ReplayTimeline& timeline) {
    // The expected wording is built from a replay made inside the test, so the tool's text is held
    // to the same library call. The comma at the end matters: without it "1 key press" would also
    // be found in "1 key presses". One lift and one press give "1 lift, 1 key press,".
    const std::size_t lifts = timeline.lifts.size(), presses = timeline.keySpans.size();
    return std::to_string(lifts) + (lifts == 1 ? " lift, " : " lifts, ") + std::to_string(presses) +
           (presses == 1 ? " key press," : " key presses,");
}

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Runs with no LOG argument and no setting.cfg, so both fall back to their defaults. The expected
// counts and suggestion come from calling the library on the same reports with 2000, 1000 and 15
// ms; these must stay equal to the tool's defaults or the two sides drift apart.
TEST(ReplayTool, ReplaysAGeneratedWalkAndDrawsIt) {
    const Walk walk = generateWalk(exampleWalkPlan());
    TemporaryDirectory directory;
    directory.write("stepwright.log", onDisk(rawLogText(exampleWalkDate, walk.reports)));

    const ProcessResult run = replay(directory, {"--svg", "walk.svg"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const ReplayTimeline timeline = replayReports(walk.reports, settingsWith(2000, 1000), 15);
    // The advice depends on the threshold in use and the report interval as well as on the swings,
    // so the test passes the same 2000 and 15 that the tool runs with.
    const ThresholdAdvice advice = adviseThreshold(swingsOf(walk.reports), 2000, 15);
    EXPECT_TRUE(contains(run.out, "stepwright.log: 1 run, replayed with legUpThreshold 2000 and prsKeyTime 1000 ms "
                                  "(the defaults: no setting.cfg here), one report every 15 ms"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "Run 1, 2025-5-14 18:7:3 (line 3)")) << run.out;
    EXPECT_TRUE(contains(run.out, std::to_string(walk.reports.size()) + " reports")) << run.out;
    EXPECT_TRUE(contains(run.out, liftsAndPresses(timeline))) << run.out;
    EXPECT_TRUE(contains(run.out, "suggested legUpThreshold: " + std::to_string(advice.suggested))) << run.out;
    // Nothing but the picture asked for: no setting.cfg is created.
    EXPECT_EQ(directory.files(), (std::vector<std::string>{"stepwright.log", "walk.svg"}));
    // `rfind` with start position 0 can match at the very beginning and nowhere else, so this asks
    // whether the picture starts with the XML declaration.
    EXPECT_EQ(directory.read("walk.svg").rfind("<?xml", 0), 0u);
}

// A weak walker's steps (peaks of 1500, strides of 1.1 s) that the template's detector never
// lifts on: replayed with adaptiveDetection 1, the summary says what the mode caught.
TEST(ReplayTool, TellsWhatTheAdaptiveDetectorDidThatTheTemplatesWouldNot) {
    WalkPlan plan;
    WalkSegment standing;
    standing.standReports = 100;
    WalkSegment walking;
    for (int i = 0; i < 8; ++i) walking.steps.push_back({1.1, 1500});
    plan.segments = {standing, walking, standing};
    const Walk walk = generateWalk(plan);
    TemporaryDirectory directory;
    directory.write("stepwright.log", onDisk(rawLogText(exampleWalkDate, walk.reports)));
    directory.write("setting.cfg", SettingsFile{.adaptiveDetection = 1}.text());

    // With both values given, setting.cfg is not read: the template's detector, as with --adaptiveDetection 0.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--legUpThreshold", "2000", "--prsKeyTime", "1000"},
                                                      std::vector<std::string>{"--adaptiveDetection", "0"}}) {
        const ProcessResult fixed = replay(directory, arguments);
        ASSERT_EQ(fixed.status, 0) << fixed.err;
        EXPECT_TRUE(contains(fixed.out, "0 key presses")) << fixed.out;
        EXPECT_FALSE(contains(fixed.out, "beside the template's detector")) << fixed.out;
        // The weak walk that the template's detector misses: the advice is the adaptive detector.
        EXPECT_TRUE(contains(fixed.out, "suggested adaptiveDetection: 1")) << fixed.out;
    }

    const ProcessResult run = replay(directory, {"--svg", "walk.svg"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "legUpThreshold 2000, prsKeyTime 1000 ms and adaptiveDetection 1 (setting.cfg)"))
        << run.out;
    Settings settings = settingsWith(2000, 1000);
    settings.adaptiveDetection = 1;
    const ReplayTimeline timeline = replayReports(walk.reports, settings, 15);
    ASSERT_EQ(timeline.keySpans.size(), 1u);
    EXPECT_TRUE(contains(run.out, liftsAndPresses(timeline))) << run.out;
    EXPECT_TRUE(contains(run.out, "adaptiveDetection 1 beside the template's detector on the same reports (0 key "
                                  "presses there):")) << run.out;
    EXPECT_TRUE(contains(run.out, "; 1 press where the template's made none")) << run.out;
    EXPECT_TRUE(contains(run.out, "presses left out: the key up 0.00 s while the template's was down; 0 presses"))
        << run.out;
    EXPECT_TRUE(contains(directory.read("walk.svg"), "class=\"movingThreshold\"")) << run.out;
}

TEST(ReplayTool, TakesTheSettingsFromSettingCfgUnlessGiven) {
    const Walk walk = generateWalk(exampleWalkPlan());
    TemporaryDirectory directory;
    directory.write("walk.log", onDisk(rawLogText(exampleWalkDate, walk.reports)));
    // Both values differ from the defaults of 2000 and 1000, so a tool that ignored the file could
    // not produce the expected line. The text is kept in a variable to compare the file with it
    // after the runs.
    const std::string settings = onDisk(SettingsFile{.prsKeyTime = 2000, .legUpThreshold = 1400, .debugLog = 2}.text());
    directory.write("setting.cfg", settings);

    const ProcessResult fromFile = replay(directory, {"walk.log"});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_TRUE(contains(fromFile.out, "legUpThreshold 1400 and prsKeyTime 2000 ms (setting.cfg)")) << fromFile.out;
    EXPECT_TRUE(contains(fromFile.out, liftsAndPresses(replayReports(walk.reports, settingsWith(1400, 2000), 15))))
        << fromFile.out;

    // A value on the command line replaces that value alone: 300 is used for prsKeyTime while 1400
    // still comes from the file. The output then names a source after each value, where values
    // from one source share a single name.
    const ProcessResult mixed = replay(directory, {"--prsKeyTime", "300", "walk.log"});
    ASSERT_EQ(mixed.status, 0) << mixed.err;
    EXPECT_TRUE(contains(mixed.out, "legUpThreshold 1400 (setting.cfg) and prsKeyTime 300 ms (--prsKeyTime)"))
        << mixed.out;
    EXPECT_TRUE(contains(mixed.out, liftsAndPresses(replayReports(walk.reports, settingsWith(1400, 300), 15))))
        << mixed.out;
    // The tool reads the settings file without rewriting it, so the bytes must be the same after
    // two runs.
    EXPECT_EQ(directory.read("setting.cfg"), settings);

    // A file the program would refuse is refused, unless neither of its values is needed.
    directory.write("setting.cfg", onDisk("prsKeyTime = 1.5\n"));
    // The value 1.5 is refused, and the run stops with the reason on the error stream and nothing
    // on standard output, so no half-made statistics can be mistaken for a result.
    const ProcessResult refused = replay(directory, {"walk.log"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(contains(refused.err, "setting.cfg is refused as Stepwright would refuse it: Config parse error"))
        << refused.err;
    // With both values given the broken file no longer matters and the run succeeds. This call
    // also covers the `--name=value` form of the options.
    EXPECT_EQ(replay(directory, {"--legUpThreshold=1500", "--prsKeyTime=900", "walk.log"}).status, 0);
}

// One refused log. `what` becomes the end of the test's name, so it must be unique and made of
// letters and digits, as GoogleTest requires; `message` leaves out the program name and line end,
// which the test adds.
struct BadInput {
    const char* what;
    std::string log;  // as on disk; empty: no log file
    std::string message;
};

class ReplayToolRefuses : public testing::TestWithParam<BadInput> {};

// Exit status 1 and the message; no statistics, and the picture is neither written nor replaced.
TEST_P(ReplayToolRefuses, WritingNothing) {
    TemporaryDirectory directory;
    // An empty `log` means that run.log is not created, which is how the MissingFile case comes
    // about.
    if (!GetParam().log.empty()) directory.write("run.log", GetParam().log);
    directory.write("old.svg", "the picture of an earlier replay");

    // The same bad log is replayed twice, once towards a picture that doesn't exist and once
    // towards one that does. Both hold only if the tool judges the whole log before it opens the
    // picture for writing.
    const ProcessResult run = replay(directory, {"--svg", "new.svg", "run.log"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "stepwright-replay: " + GetParam().message + "\n");
    EXPECT_EQ(directory.read("new.svg"), "");
    EXPECT_EQ(replay(directory, {"--svg", "old.svg", "run.log"}).status, 1);
    EXPECT_EQ(directory.read("old.svg"), "the picture of an earlier replay");
}

const std::string goodLines = [] {
    std::vector<InputReport> reports(3);
    for (InputReport& report : reports) report.buffer[0] = standardReportId;
    return rawLogText(exampleWalkDate, reports);
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayToolRefuses,
    testing::Values(
        BadInput{"MissingFile", "", "run.log: no such file"},
        BadInput{"ShortLine", onDisk(goodLines + "48\t0\t0\t\n"),
                 "run.log:7: not a raw packet line: 65 numbers expected, found 3"},
        BadInput{"NotAStandardReport", onDisk(goodLines + rawPacketLine(InputReport{{0x21}, 0, 0})),
                 "run.log:7: not a raw packet line: the first number is 33, not 48 (the program logs standard "
                 "input reports only)"},
        BadInput{"NoRunHeader", onDisk(goodLines.substr(goodLines.find("48"))),
                 "run.log:1: text before the first run header (a run begins with an empty line and a date line "
                 "such as 2020-11-3 9:5:7)"}),
    [](const testing::TestParamInfo<BadInput>& info) { return info.param.what; });

// A picture named after a file that the tool reads, by any name that reaches it, is refused as a
// mistake on the command line: the log and setting.cfg stay as they were, and no file is made.
enum class Made { nothing, symbolicLink, hardLink };

struct PictureOverAnInput {
    const char* what;
    std::string svg;                // as --svg names it
    Made made;                      // svg made first, a link to the file below
    std::string reached;            // "run.log" or "setting.cfg"
    std::vector<std::string> more;  // further arguments
};

class ReplayToolRefusesAPictureOverAnInput : public testing::TestWithParam<PictureOverAnInput> {};

TEST_P(ReplayToolRefusesAPictureOverAnInput, TouchingNoFile) {
    const PictureOverAnInput& given = GetParam();
    TemporaryDirectory directory;
    const std::string log = onDisk(goodLines), settings = onDisk(SettingsFile{}.text());
    directory.write("run.log", log);
    directory.write("setting.cfg", settings);
    std::filesystem::create_directory(directory.path() / "folder");
    if (given.made == Made::symbolicLink) std::filesystem::create_symlink(given.reached, directory.path() / given.svg);
    if (given.made == Made::hardLink)
        std::filesystem::create_hard_link(directory.path() / given.reached, directory.path() / given.svg);
    const std::vector<std::string> before = directory.files();

    std::vector<std::string> arguments = given.more;
    arguments.insert(arguments.end(), {"--svg", given.svg, "run.log"});
    const ProcessResult run = replay(directory, arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string why =
        given.reached == "run.log" ? " is the log being replayed, run.log: " : " is setting.cfg, which is only read: ";
    EXPECT_EQ(run.err, "stepwright-replay: --svg " + given.svg + why +
                           "the picture would overwrite it (see stepwright-replay --help)\n");
    EXPECT_EQ(directory.read("run.log"), log);
    EXPECT_EQ(directory.read("setting.cfg"), settings);
    EXPECT_EQ(directory.files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayToolRefusesAPictureOverAnInput,
    testing::Values(PictureOverAnInput{"TheLogsName", "run.log", Made::nothing, "run.log", {}},
                    PictureOverAnInput{"FromTheCurrentFolder", "./run.log", Made::nothing, "run.log", {}},
                    PictureOverAnInput{"ThroughAFolder", "folder/../run.log", Made::nothing, "run.log", {}},
                    PictureOverAnInput{"ASymbolicLinkToTheLog", "link.svg", Made::symbolicLink, "run.log", {}},
                    PictureOverAnInput{"AHardLinkToTheLog", "copy.svg", Made::hardLink, "run.log", {}},
                    PictureOverAnInput{"SettingCfg", "./setting.cfg", Made::nothing, "setting.cfg", {}},
                    // setting.cfg is not read with both values given, and still never written.
                    PictureOverAnInput{"SettingCfgUnread", "setting.cfg", Made::nothing, "setting.cfg",
                                       {"--legUpThreshold", "1500", "--prsKeyTime", "900"}},
                    PictureOverAnInput{"ASymbolicLinkToSettingCfg", "settings.svg", Made::symbolicLink, "setting.cfg",
                                       {}}),
    [](const testing::TestParamInfo<PictureOverAnInput>& info) { return info.param.what; });

// An earlier picture is replaced, also through a symbolic link to it: only the files read are kept.
TEST(ReplayTool, ReplacesAnEarlierPicture) {
    TemporaryDirectory directory;
    directory.write("run.log", onDisk(goodLines));
    directory.write("setting.cfg", onDisk(SettingsFile{}.text()));
    std::filesystem::create_symlink("old.svg", directory.path() / "link.svg");
    for (const char* name : {"old.svg", "link.svg"}) {
        SCOPED_TRACE(name);
        directory.write("old.svg", "the picture of an earlier replay");
        const ProcessResult run = replay(directory, {"--svg", name, "run.log"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(directory.read("old.svg").rfind("<?xml", 0), 0u);
    }
}

// A log whose last line was cut off (a kill, a full disk): one warning, and the rest replayed.
TEST(ReplayTool, ReplaysALogCutMidLineWithOneWarning) {
    TemporaryDirectory directory;
    const std::string whole = onDisk(goodLines);
    // Thirty characters can't hold 65 numbers with their separators, so the appended piece is
    // surely incomplete, and it carries no line end. That missing line end sets it apart from the
    // ShortLine case, which has one and is refused.
    directory.write("run.log", whole + whole.substr(whole.find("48"), 30));

    const ProcessResult run = replay(directory, {"run.log"});
    // A cut last line is a warning, not a failure: the exit status stays 0 and the three complete
    // reports before it are still counted.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "stepwright-replay: warning: run.log:7: the last line is incomplete (the log was cut off while it "
              "was written); the lines before it are replayed\n");
    EXPECT_TRUE(contains(run.out, "run.log: 1 run")) << run.out;
    EXPECT_TRUE(contains(run.out, "3 reports")) << run.out;
}

// A run cut mid-line and a later run appended to the same log: one warning for the cut line,
// and both runs replayed.
TEST(ReplayTool, ReplaysTheRunAfterACutRunWithOneWarning) {
    TemporaryDirectory directory;
    const std::string whole = onDisk(goodLines);
    directory.write("run.log", whole + whole.substr(whole.find("48"), 30) + whole);

    const ProcessResult run = replay(directory, {"run.log"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "stepwright-replay: warning: run.log:7: a run's last line is incomplete (the run was cut off while "
              "it was written) and is left out; the later runs are replayed\n");
    EXPECT_TRUE(contains(run.out, "run.log: 2 runs")) << run.out;
}

// The steps share one directory and their order counts: the setting.cfg folder comes last, because
// once it is there a run that needs settings from the file fails on it first.
TEST(ReplayTool, SaysWhichFileCannotBeReadOrWritten) {
    TemporaryDirectory directory;
    directory.write("walk.log", onDisk(goodLines));
    const auto expectFailure = [&](const std::vector<std::string>& arguments, const std::string& message) {
        const ProcessResult run = replay(directory, arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "stepwright-replay: " + message + "\n");
    };
    // Standard output must be empty here too, although the log is good: the statistics may not be
    // printed before the picture has been written.
    expectFailure({"--svg", "no/such/folder/walk.svg", "walk.log"}, "no/such/folder/walk.svg: cannot be written");
    // A folder under the log's name exists but can't be read as a file, which tells "cannot be
    // read" from "no such file" without changing any permissions.
    std::filesystem::create_directory(directory.path() / "folder.log");
    expectFailure({"folder.log"}, "folder.log: cannot be read");
    std::filesystem::create_directory(directory.path() / "setting.cfg");
    expectFailure({"walk.log"}, "setting.cfg cannot be read");
}

TEST(ReplayTool, SaysSoForARunWithoutRawLines) {
    TemporaryDirectory directory;
    directory.write("stepwright.log", onDisk("\n\n2020-11-3 9:5:7\nDevice list\n\nLOOP STARTING\nMODE CHANGE(1)\n"
                                             "LEG UP\nKEY DOWN\nPROGRAM END" + goodLines));
    const ProcessResult run = replay(directory, {});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "Run 1, 2020-11-3 9:5:7 (line 3): an event log (debugLog 1) without raw packet "
                                  "lines, nothing to replay"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "Run 2, 2025-5-14 18:7:3 (line 12)\n  3 reports in ")) << run.out;
}

// Each run's battery as its first and last reports give it: a walk that begins full and ends
// low on the charger, and a run whose controller said nothing of its battery.
TEST(ReplayTool, TellsTheBatteryAtTheStartAndTheEndOfEachRun) {
    std::vector<InputReport> reports = generateWalk(exampleWalkPlan()).reports;
    // The last third of the walk gets another battery byte; with 900 reports that would be those
    // from 600 on. The byte is changed in the raw buffer and the report decoded again, so that its
    // fields and its buffer agree.
    for (std::size_t i = reports.size() * 2 / 3; i < reports.size(); ++i) {
        ReportBuffer buffer = reports[i].buffer;
        buffer[2] = 0x5e;
        reports[i] = decodeInputReport(buffer);
    }
    TemporaryDirectory directory;
    directory.write("stepwright.log", onDisk(rawLogText(exampleWalkDate, reports) + goodLines));

    const ProcessResult run = replay(directory, {});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t second = run.out.find("Run 2,");
    // This must stop the test: with `npos` the `substr` calls below would throw instead of
    // reporting a failure.
    ASSERT_NE(second, std::string::npos) << run.out;
    // Searching the text before "Run 2," keeps one run's battery line from passing for the
    // other's. The leading " s" and line end pin it directly under the line that gives the run's
    // length.
    EXPECT_TRUE(contains(run.out.substr(0, second),
                         " s\n  battery at the start: full (8); at the end: low (4), charging\n"))
        << run.out;
    EXPECT_TRUE(contains(run.out.substr(second), " s\n  battery at the start: not told (0); at the end: not told (0)\n"))
        << run.out;
}

TEST(ReplayTool, HelpTellsTheDefaults) {
    TemporaryDirectory directory;
    const ProcessResult help = replay(directory, {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* piece : {"[--legUpThreshold N] [--prsKeyTime MS] [--runKeyTime MS] [--interval MS]",
                              "[--svg FILE] [LOG]", "suggested runKeyTime between them",
                              "default: stepwright.log", "setting.cfg", "(2000 and 1000)", "(default 15",
                              "Conversion counts as on from the first report", "The suggestion:",
                              "at most 4 pixels a report"})
        EXPECT_TRUE(contains(help.out, piece)) << piece;
    const ProcessResult wrong = replay(directory, {"--threshold", "5"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err, "stepwright-replay: unknown option --threshold (see stepwright-replay --help)\n");
    EXPECT_TRUE(directory.files().empty());
}

// examples/ holds what the generator and the tool make now: regenerate it as its README says.
TEST(ReplayTool, TheExampleIsCurrent) {
    const std::string examples = STEPWRIGHT_EXAMPLES;
    const auto read = [&](const std::string& name) { return testSupport::readFile(examples + "/" + name); };
    // Each entry holds the base name of the stored files, the log the generator makes now, and the
    // options its replay needs; the jog wants a run key, the walk none.
    const struct {
        std::string name;
        std::string log;
        std::vector<std::string> options;
    } examplesMade[] = {
        {"walk", onDisk(rawLogText(exampleWalkDate, generateWalk(exampleWalkPlan()).reports)), {}},
        {"jog", onDisk(rawLogText(exampleJogDate, generateWalk(exampleJogPlan()).reports)), {"--runKeyTime", "750"}},
    };
    for (const auto& example : examplesMade) {
        SCOPED_TRACE(example.name);
        const std::string log = read(example.name + ".log");
        // A mismatch is noted but doesn't stop the loop: the stored log is still replayed, so one
        // run of the test shows whether the text and the picture are out of date as well.
        EXPECT_EQ(log, example.log);

        TemporaryDirectory directory;
        directory.write(example.name + ".log", log);
        std::vector<std::string> arguments = example.options;
        // The picture gets the same relative name as in the examples, and the text and picture are
        // compared whole. Any change to the tool's wording or drawing that reaches these two
        // replays fails here until the examples are made again.
        arguments.insert(arguments.end(), {"--svg", example.name + ".svg", example.name + ".log"});
        const ProcessResult run = replay(directory, arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, read(example.name + ".txt"));
        EXPECT_EQ(directory.read(example.name + ".svg"), read(example.name + ".svg"));
    }
}

// A jog replayed with a run key: the time it was down and the lifts that pressed it, and the
// runKeyTime that tells the two paces apart; from the command line or from setting.cfg.
TEST(ReplayTool, ReplaysTheRunKeyAndSuggestsARunKeyTime) {
    const Walk jog = generateWalk(exampleJogPlan());
    TemporaryDirectory directory;
    directory.write("jog.log", onDisk(rawLogText(exampleJogDate, jog.reports)));
    Settings settings = settingsWith(2000, 1000);
    settings.runKeyTime = 750;
    const ReplayTimeline timeline = replayReports(jog.reports, settings, 15);
    ASSERT_EQ(timeline.runKeySpans.size(), 1u);
    // `releaseReport` is the first report with the key up, so the difference is the number of
    // report intervals it was down. At 15 ms each, 100 of them would read "1.50 s".
    const std::size_t downReports = timeline.runKeySpans[0].releaseReport - timeline.runKeySpans[0].pressReport;
    const PaceAdvice advice = advisePace(strideTimes(timeline.lifts, 15), {}, 750);
    // The suggestion is read below and stands for something only when the strides fall into two
    // paces.
    ASSERT_TRUE(advice.found);

    const ProcessResult given = replay(directory, {"--runKeyTime", "750", "jog.log"});
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_TRUE(contains(given.out, "and runKeyTime 750 ms (--runKeyTime), one report every 15 ms")) << given.out;
    char down[32];
    std::snprintf(down, sizeof down, "%.2f s", static_cast<double>(downReports) * 0.015);
    EXPECT_TRUE(contains(given.out, "the run key (Left Shift) pressed at 1 of the 19 lifts, down for " +
                                        std::string(down)))
        << given.out;
    // The line end after the number keeps a shorter number from matching the beginning of a longer
    // one, as 70 would in 700.
    EXPECT_TRUE(contains(given.out, "suggested runKeyTime: " + std::to_string(advice.suggested) + "\n")) << given.out;
    // The 19 lifts have 18 strides between them, which the tool splits into 9 quick and 9 slow;
    // 750 ms separates them without a miss on either side.
    EXPECT_TRUE(contains(given.out, "runKeyTime 750 counts 9 of the 9 quick strides and 0 of the 9 slow ones as quick"))
        << given.out;

    // Without a run key the suggestion stands, and no run key is replayed.
    const ProcessResult without = replay(directory, {"jog.log"});
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_FALSE(contains(without.out, "the run key (Left Shift)")) << without.out;
    EXPECT_FALSE(contains(without.out, "runKeyTime 0 ms")) << without.out;
    EXPECT_TRUE(contains(without.out, "runKeyTime 0: no run key")) << without.out;

    // With the value in the file, all three settings come from one source and are named together.
    // The 700 given in the next run then overrides this 600 while the other two stay with
    // setting.cfg.
    directory.write("setting.cfg", onDisk(SettingsFile{.runKeyTime = 600}.text()));
    const ProcessResult fromFile = replay(directory, {"jog.log"});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_TRUE(contains(fromFile.out, "replayed with legUpThreshold 2000, prsKeyTime 1000 ms and runKeyTime 600 ms "
                                       "(setting.cfg)"))
        << fromFile.out;
    const ProcessResult mixed = replay(directory, {"--runKeyTime=700", "jog.log"});
    EXPECT_TRUE(contains(mixed.out, "legUpThreshold 2000 and prsKeyTime 1000 ms (setting.cfg) and runKeyTime 700 ms "
                                    "(--runKeyTime)"))
        << mixed.out;

    // A walk of one pace: no suggestion, and the reason.
    directory.write("walk.log", onDisk(rawLogText(exampleWalkDate, generateWalk(exampleWalkPlan()).reports)));
    // The setting.cfg with 600 is still in the directory, so the option is what makes this run use
    // 750. Finding no second pace is a normal outcome with exit status 0, and a run key that never
    // went down is still reported, with zeros.
    const ProcessResult walk = replay(directory, {"--runKeyTime", "750", "walk.log"});
    ASSERT_EQ(walk.status, 0) << walk.err;
    EXPECT_TRUE(contains(walk.out, "no suggested runKeyTime")) << walk.out;
    EXPECT_TRUE(contains(walk.out, "pressed at 0 of the 17 lifts, down for 0.00 s")) << walk.out;
}

}  // namespace
