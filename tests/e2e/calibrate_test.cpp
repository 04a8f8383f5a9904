// Whole-program runs of the guided calibration (stepwright --calibrate): the wearer's minute as
// the simulated controller plays it, one report every 15 ms, the values shown and written into
// setting.cfg on Enter.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <regex>

#include "calibration_checks.hpp"
#include "harness.hpp"
#include "sim/calibration_scenario.hpp"

namespace e2e {
namespace {

namespace calibration = texts::calibration;

RunResult calibrate(Sandbox& box, bool skipJog, std::string answer,
                    std::vector<std::string> arguments = {"--calibrate"}) {
    box.writeScenario(sim::calibrationScenario(skipJog));
    return box.run(Program::simulated, std::chrono::seconds(90), {},
                   Launch{.arguments = std::move(arguments), .input = std::move(answer)});
}

using testSupport::filled;

using calibration::aboutSettingsFile;

// The other texts about the settings file, naming setting.cfg.
const std::string leftAsItWas = aboutSettingsFile(calibration::leftAsItWas);
const std::string saveFailed = aboutSettingsFile(calibration::saveFailed);

TEST(SimulatedProgram, CalibrationWritesTheValuesOnEnter) {
    Sandbox box;
    const RunResult run = calibrate(box, false, "\n");
    EXPECT_RUN(run, 0);

    // A run without a settings file made it from the template, as every run does; that file is
    // now the backup, and the new one differs from it in the four keys' lines alone: the two
    // that the template has changed in place, the two it lacks appended in the file's line ends.
    EXPECT_EQ(box.files(), (std::vector<std::string>{"setting.cfg", "setting.cfg.bak"}));
    const std::string before = box.readFile("setting.cfg.bak").value_or("");
    const std::string after = box.readFile("setting.cfg").value_or("");
    ASSERT_EQ(before.size(), 606u);
    const int prsKeyTime = valueOf(after, "prsKeyTime");
    const int runKeyTime = valueOf(after, "runKeyTime");
    EXPECT_EQ(valueOf(after, "legUpThreshold"), 1920);  // 80% of the walk's 2400
    EXPECT_GE(prsKeyTime, 1110);                        // 1.1 strides of 1005 ms
    EXPECT_LE(prsKeyTime, 1130);
    EXPECT_GT(runKeyTime, 600);  // between the jog's strides and the walk's
    EXPECT_LT(runKeyTime, 1005);
    std::string expected = before;
    expected.replace(expected.find("prsKeyTime = 1000"), 17, "prsKeyTime = " + std::to_string(prsKeyTime));
    expected.replace(expected.find("legUpThreshold = 2000"), 21, "legUpThreshold = 1920");
    expected += "runKeyTime = " + std::to_string(runKeyTime) + "\r\nadaptiveDetection = 1\r\n";
    EXPECT_EQ(after, expected);

    const std::string threshold = filled(calibration::valueFound, {"legUpThreshold", "1920", "2000", "2000"});
    const std::string detector = filled(calibration::valueFound, {"adaptiveDetection", "1", "0", "0"});
    std::vector<std::string_view> pieces(calibration::intro.begin(), calibration::intro.end());
    for (std::string_view piece : {calibration::stillPrompt, calibration::phaseDone, calibration::walkingPrompt,
                                   calibration::phaseDone, calibration::joggingPrompt, calibration::phaseDone,
                                   calibration::resultsHeading, std::string_view(threshold),
                                   std::string_view(detector), calibration::checkHeading, std::string_view(savePrompt), std::string_view(saved)})
        pieces.push_back(piece);
    EXPECT_EQ(missingInOrder(run.out, pieces), "") << run.out;
    // The adaptive rules press from the second step, which recurs a stride after the first.
    const std::string walking = filled(calibration::checkWalking, {"20", "19"});
    EXPECT_NE(run.out.find(walking.substr(0, walking.find("%v"))), std::string::npos) << run.out;  // 19 of 20 steps
    EXPECT_NE(run.out.find(filled(calibration::checkStill, {"0", "0"})), std::string::npos) << run.out;
    // The normal run's instructions are not shown, and no key is pressed.
    EXPECT_EQ(run.out.find(texts::instructions[2]), std::string::npos);
    EXPECT_TRUE(run.trace.ofKind("sendinput").empty());
    EXPECT_EQ(lampsShown(run.trace), (std::vector<int>{0x00, 0x01, 0x03, 0x07, 0x00}));
}

// SR held through the jog's countdown skips it: no run key is suggested. Any answer but Enter
// leaves the file as it was, and no backup is made.
TEST(SimulatedProgram, CalibrationWithoutAJogAndWithoutEnterLeavesTheFile) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.runKeyTime = 750}.text());
    const RunResult run = calibrate(box, true, "n\n");
    EXPECT_RUN(run, 0);
    EXPECT_EQ(box.files(), std::vector<std::string>{"setting.cfg"});
    EXPECT_EQ(box.readFile("setting.cfg"), SettingsFile{.runKeyTime = 750}.text());
    const std::string noRunKey = filled(calibration::jogSkippedValue, {"runKeyTime"});
    EXPECT_EQ(missingInOrder(run.out, {calibration::joggingPrompt, calibration::jogSkipped, noRunKey,
                                       savePrompt, leftAsItWas}),
              "")
        << run.out;
    EXPECT_EQ(run.out.find(calibration::phaseDone, run.out.find(calibration::joggingPrompt)), std::string::npos);
}

// Values that cannot be written are told with the reason, naming the file as --config gives it,
// the file is left whole and the run ends with status 1.
TEST(SimulatedProgram, CalibrationThatCannotWriteLeavesTheFileAndEndsWithOne) {
    struct Case {
        const char* name;
        std::string file;  // named with --config unless it is setting.cfg
        std::function<void(const std::filesystem::path&)> setup;  // given the file's path
        std::string_view reason;
    };
    const auto readOnly = [](const std::filesystem::path& file) {
        std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    };
    const Case cases[] = {
        {"the backup's name taken by a folder", "setting.cfg",
         [](const std::filesystem::path& file) { std::filesystem::create_directory(file.string() + ".bak"); },
         calibration::refusedBackup},
        {"a read-only file", "setting.cfg", readOnly, calibration::refusedReadOnly},
        {"a read-only file that --config names", "games/skyrim.cfg", readOnly, calibration::refusedReadOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        const std::filesystem::path file = box.work() / c.file;
        std::filesystem::create_directories(file.parent_path());
        box.writeFile(c.file, SettingsFile{}.text());
        c.setup(file);
        const std::vector<std::string> files = box.files();
        const std::vector<std::string> beside = testSupport::fileNames(file.parent_path());
        std::vector<std::string> arguments = {"--calibrate"};
        if (c.file != "setting.cfg") arguments.insert(arguments.end(), {"--config", c.file});
        const RunResult run = calibrate(box, true, "\n", arguments);
        EXPECT_RUN(run, 1);
        EXPECT_EQ(box.readFile(c.file), SettingsFile{}.text());
        EXPECT_EQ(missingInOrder(run.out,
                                 {aboutSettingsFile(calibration::savePrompt, c.file),
                                  aboutSettingsFile(calibration::saveFailed, c.file), aboutSettingsFile(c.reason, c.file)}),
                  "")
            << run.out;
        EXPECT_EQ(box.files(), files);
        EXPECT_EQ(testSupport::fileNames(file.parent_path()), beside);
    }
}

// Ctrl+C at the question ends the program as Ctrl+C does, the file untouched.
TEST(SimulatedProgram, CalibrationCtrlCAtTheQuestionLeavesTheFile) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{}.text());
    // Standard input that stays open and is never written: the program waits for its answer.
    const std::filesystem::path fifo = box.beside("stdin.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int keepOpen = open(fifo.c_str(), O_RDWR);
    ASSERT_GE(keepOpen, 0);
    box.writeScenario(sim::calibrationScenario(true));
    bool asked = false;
    const RunResult run = box.run(
        Program::simulated, std::chrono::seconds(90),
        [&](int pid) {
            asked = waitUntil([&] { return box.outputSoFar().find(savePrompt) != std::string::npos; },
                              std::chrono::seconds(80));
            kill(pid, SIGINT);
        },
        Launch{.arguments = {"--calibrate"}, .inputFrom = fifo});
    close(keepOpen);
    EXPECT_TRUE(asked) << run.out;
    EXPECT_EQ(run.status, -SIGINT) << run.out;
    EXPECT_EQ(box.files(), std::vector<std::string>{"setting.cfg"});
    EXPECT_EQ(box.readFile("setting.cfg"), SettingsFile{}.text());
    EXPECT_EQ(run.out.find(leftAsItWas), std::string::npos);
}

// The right Joy-Con worn alone is read as a run reads it: its swing the other way round, and its SR
// in its own byte skips the jog.
TEST(SimulatedProgram, CalibrationReadsTheRightJoyConWornAlone) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.joyConMode = 1}.text());
    box.writeScenario(sim::calibrationScenario(true, sim::onTheRightJoyCon));
    const RunResult run = box.run(Program::simulated, std::chrono::seconds(90), {},
                                  Launch{.arguments = {"--calibrate"}, .input = "\n"});
    EXPECT_RUN(run, 0);
    EXPECT_NE(run.out.find(calibration::jogSkipped), std::string::npos) << run.out;
    EXPECT_EQ(lampsShown(run.trace), (std::vector<int>{0x00, 0x01, 0x03, 0x07, 0x00}));
    const std::string after = box.readFile("setting.cfg").value_or("");
    EXPECT_EQ(valueOf(after, "legUpThreshold"), 1920) << run.out;
    EXPECT_EQ(valueOf(after, "runKeyTime"), -1);
}

// The wearer's minute with the walk broken by `gap` (the scenario's lines), after eight of its
// strides and before the last `after` of them: standing, walking, then the jog skipped with SR.
std::string brokenWalk(const std::string& gap, int after) {
    return sim::leftJoyCon() + "interval 15\n" + sim::calibrationStrides(12, 47, 150) +
           sim::calibrationStrides(8, 67, 2400) + gap + sim::calibrationStrides(after, 67, 2400) +
           sim::calibrationStrides(10, 40, 0, buttonSr) + "report count=400\n";
}

// A controller that sends only its simple reports for 3 s of the walk is initialized again a
// second into the silence, as in a run, with the walk's lamps; the walk around it gives the values.
TEST(SimulatedProgram, CalibrationInitializesASilentControllerAgain) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.debugLog = 1}.text());
    box.writeScenario(brokenWalk("report id=0x3f count=200\n", 12));
    const RunResult run = box.run(Program::simulated, std::chrono::seconds(90), {},
                                  Launch{.arguments = {"--calibrate"}, .input = "\n"});
    EXPECT_RUN(run, 0);
    EXPECT_EQ(lampsShown(run.trace), (std::vector<int>{0x00, 0x01, 0x03, 0x03, 0x07, 0x00}));
    EXPECT_NE(box.logText().find("CONTROLLER SILENT, INITIALIZING AGAIN\n"), std::string::npos);
    EXPECT_EQ(valueOf(box.readFile("setting.cfg").value_or(""), "legUpThreshold"), 1920) << run.out;
}

// With autoReconnect a controller lost during the walk is waited for as in a run; once it is
// back, the walk is gone through again whole, and the values are written.
TEST(SimulatedProgram, CalibrationWithAutoReconnectWaitsAndWalksAgain) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.autoReconnect = 1}.text());
    box.writeScenario(brokenWalk("disconnect\nreappear 1500\ninterval 15\n", 23));
    const RunResult run = box.run(Program::simulated, std::chrono::seconds(90), {},
                                  Launch{.arguments = {"--calibrate"}, .input = "\n"});
    EXPECT_RUN(run, 0);
    EXPECT_EQ(missingInOrder(run.out, {calibration::stillPrompt, calibration::phaseDone, calibration::walkingPrompt,
                                       texts::connectionLost, texts::waiting, texts::connected,
                                       calibration::walkingPrompt, calibration::phaseDone, calibration::joggingPrompt,
                                       calibration::jogSkipped, savePrompt, saved}),
              "")
        << run.out;
    // The stand before the loss is kept: neither it nor the introduction is shown again.
    for (std::string_view once : {calibration::stillPrompt, calibration::intro[1]})
        EXPECT_EQ(run.out.find(once, run.out.find(once) + 1), std::string::npos) << once;
    EXPECT_EQ(lampsShown(run.trace), (std::vector<int>{0x00, 0x01, 0x03, 0x00, 0x03, 0x07, 0x00}));
    EXPECT_EQ(valueOf(box.readFile("setting.cfg").value_or(""), "legUpThreshold"), 1920) << run.out;
}

// On a terminal only what is typed once the question is asked answers it: an Enter pressed
// during the walk is thrown away, and the "n" typed after the question leaves the file.
TEST(SimulatedProgram, CalibrationOnATerminalTakesOnlyWhatIsTypedAfterTheQuestion) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{}.text());
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::filesystem::path typedInto = ptsname(terminal);
    box.writeScenario(sim::calibrationScenario(true));
    bool asked = false;
    const RunResult run = box.run(
        Program::simulated, std::chrono::seconds(90),
        [&](int) {
            const auto shown = [&](std::string_view text) {
                return [&box, text] { return box.outputSoFar().find(text) != std::string::npos; };
            };
            ASSERT_TRUE(waitUntil(shown(calibration::walkingPrompt), std::chrono::seconds(30)));
            ASSERT_EQ(write(terminal, "\n", 1), 1);
            asked = waitUntil(shown(savePrompt), std::chrono::seconds(80));
            ASSERT_EQ(write(terminal, "n\n", 2), 2);
        },
        Launch{.arguments = {"--calibrate"}, .inputFrom = typedInto});
    close(terminal);
    EXPECT_TRUE(asked) << run.out;
    EXPECT_RUN(run, 0);
    EXPECT_EQ(box.files(), std::vector<std::string>{"setting.cfg"});
    EXPECT_EQ(box.readFile("setting.cfg"), SettingsFile{}.text());
    EXPECT_EQ(missingInOrder(run.out, {savePrompt, leftAsItWas}), "") << run.out;
}

}  // namespace
}  // namespace e2e
