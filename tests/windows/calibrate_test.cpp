// stepwright --calibrate on the Windows API: the guided minute through the simulated controller
// with Enter from standard input, the file written through MoveFileEx with its CR LF line ends
// and the old one kept; calibrate.cmd run by cmd.exe.

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "sim/calibration_scenario.hpp"
#include "support/readable_texts.hpp"
#include "windows/windows_support.hpp"

namespace {

using wintest::WorkDirectory;

namespace calibration = testSupport::readable::calibration;
using calibration::aboutSettingsFile;
using wintest::withCrLf;

// The player chose the template's detector: the calibration writes the one its values are for in
// that line.
const std::string settings = "prsKeyTime = 1000\r\nlegUpThreshold = 2000\r\nadaptiveDetection = 0\r\n# mine\r\n";

// The calibration's run, with `answers` Enters in a file as its standard input and the settings in
// `file` of its working directory.
testSupport::ProcessRun calibrationLaunch(const WorkDirectory& directory, const std::filesystem::path& program,
                                          std::vector<std::string> arguments, int answers,
                                          const std::string& file = "setting.cfg",
                                          const std::string& text = settings,
                                          const std::string& scenario = sim::calibrationScenario(false)) {
    testSupport::writeFile(directory.inRun(file), text);
    testSupport::writeFile(directory.root() / "minute.scenario", scenario);
    std::string enter;
    for (int answer = 0; answer < answers; ++answer) enter += "\r\n";
    testSupport::writeFile(directory.root() / "stdin", enter);
    testSupport::ProcessRun launch = directory.runOf(program);
    launch.arguments = std::move(arguments);
    launch.environment = {"STEPWRIGHT_SIM_SCENARIO=" + (directory.root() / "minute.scenario").string()};
    launch.input = directory.root() / "stdin";
    launch.limit = std::chrono::milliseconds(100000);
    return launch;
}

// The new file: only the values of the keys' lines, and runKeyTime appended, with CR LF.
void expectCalibrated(const WorkDirectory& directory, const std::string& file = "setting.cfg") {
    EXPECT_EQ(testSupport::readExistingFile(directory.inRun(file + ".bak")), settings);
    const std::string after = testSupport::readExistingFile(directory.inRun(file)).value_or("");
    EXPECT_TRUE(after.starts_with("prsKeyTime = 11")) << after;
    EXPECT_NE(after.find("\r\nlegUpThreshold = 1920\r\nadaptiveDetection = 1\r\n# mine\r\nrunKeyTime = "),
              std::string::npos)
        << after;
    EXPECT_TRUE(after.ends_with("\r\n")) << after;
}

TEST(WindowsProgram, CalibrationWritesTheValuesOnEnter) {
    WorkDirectory directory("calibrate");
    const testSupport::ProcessResult run =
        testSupport::runProcess(calibrationLaunch(directory, STEPWRIGHT_SIM_EXE, {"--calibrate"}, 1));
    ASSERT_TRUE(run.ended()) << run.error;
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(directory.runFiles(), (std::vector<std::string>{"setting.cfg", "setting.cfg.bak"}));
    expectCalibrated(directory);
    // Shift_JIS on a redirected output, as every text of the program.
    for (const std::string& text : {std::string(calibration::stillPrompt), aboutSettingsFile(calibration::savePrompt),
                                    aboutSettingsFile(calibration::saved)})
        EXPECT_NE(run.out.find(testSupport::toShiftJis(text.substr(0, text.find('\n')))), std::string::npos)
            << text;
}

// Both Joy-Cons (joyConMode 2), each on its own timeline: the values for the two legs go into
// their lines, each leg's sign is added after the lines that the file lacks, all with CR LF.
TEST(WindowsProgram, CalibrationOfBothLegsWritesTheirValuesAndSigns) {
    WorkDirectory directory("calibrate-both");
    const std::string both = "prsKeyTime = 1000\r\nlegUpThreshold = 2000\r\njoyConMode = 2\r\n# mine\r\n";
    const testSupport::ProcessResult run = testSupport::runProcess(calibrationLaunch(
        directory, STEPWRIGHT_SIM_EXE, {"--calibrate"}, 1, "setting.cfg", both, sim::bothLegsCalibrationScenario()));
    ASSERT_TRUE(run.ended()) << run.error;
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(testSupport::readExistingFile(directory.inRun("setting.cfg.bak")), both);
    const std::string after = testSupport::readExistingFile(directory.inRun("setting.cfg")).value_or("");
    // Only the values' lines differ: prsKeyTime 1.1 strides of 1005 ms, the lower leg's threshold
    // (the right one's 2100 against the left one's 2400), runKeyTime between the jog and the walk.
    const std::regex written("prsKeyTime = (11[0-9]0)\r\nlegUpThreshold = 1680\r\njoyConMode = 2\r\n# mine\r\n"
                             "runKeyTime = ([6-9][0-9]0)\r\nadaptiveDetection = 1\r\ninvertLeftSwing = 0\r\n"
                             "invertRightSwing = 0\r\n");
    EXPECT_TRUE(std::regex_match(after, written)) << after;
    const std::string heading(calibration::bothLegsHeading);
    EXPECT_NE(run.out.find(testSupport::toShiftJis(heading.substr(0, heading.find('\n')))), std::string::npos)
        << run.out;
}

// The disk as a player may leave it on Windows: a file made read-only is refused with its
// reason; a setting.cfg.new of the player's is left alone, the values written under another
// temporary name; a file with a second name (a hard link) is written so that both see the values.
TEST(WindowsProgram, CalibrationWritesWhereThePlayersFileIsAndTouchesNothingElse) {
    const std::string mine = "the player's own\r\n";
    struct Case {
        const char* name;
        std::function<void(const WorkDirectory&)> setup;
        int status;
        std::string told;
        std::vector<std::string> files;
        std::string keptAsMine = {};  // a name that must still hold the player's bytes
        std::string sameAsFile = {};  // a name that must hold what setting.cfg holds
    };
    const Case cases[] = {
        {"read-only",
         [](const WorkDirectory& directory) {
             const std::string file = directory.inRun("setting.cfg").string();
             SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
         },
         1, aboutSettingsFile(calibration::refusedReadOnly), {"setting.cfg"}},
        {"setting.cfg.new of the player's",
         [&](const WorkDirectory& directory) { testSupport::writeFile(directory.inRun("setting.cfg.new"), mine); }, 0,
         aboutSettingsFile(calibration::saved), {"setting.cfg", "setting.cfg.bak", "setting.cfg.new"}, "setting.cfg.new"},
        {"a second name",
         [](const WorkDirectory& directory) {
             CreateHardLinkW(directory.inRun("other.cfg").c_str(), directory.inRun("setting.cfg").c_str(), nullptr);
         },
         0, aboutSettingsFile(calibration::saved), {"other.cfg", "setting.cfg", "setting.cfg.bak"}, "", "other.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDirectory directory("calibrate-disk");
        testSupport::ProcessRun launch = calibrationLaunch(directory, STEPWRIGHT_SIM_EXE, {"--calibrate"}, 1);
        c.setup(directory);
        const testSupport::ProcessResult run = testSupport::runProcess(launch);
        ASSERT_TRUE(run.ended()) << run.error;
        EXPECT_EQ(run.status, c.status) << run.out;
        const std::string told = testSupport::toShiftJis(c.told.substr(0, c.told.find('\n')));
        EXPECT_NE(run.out.find(told), std::string::npos) << run.out;
        EXPECT_EQ(directory.runFiles(), c.files);
        if (c.status == 0) {
            expectCalibrated(directory);
        } else {
            EXPECT_EQ(testSupport::readExistingFile(directory.inRun("setting.cfg")), settings);
        }
        if (!c.keptAsMine.empty()) {
            EXPECT_EQ(testSupport::readExistingFile(directory.inRun(c.keptAsMine)), mine);
        }
        if (!c.sameAsFile.empty()) {
            EXPECT_EQ(testSupport::readExistingFile(directory.inRun(c.sameAsFile)),
                      testSupport::readExistingFile(directory.inRun("setting.cfg")));
        }
        SetFileAttributesA(directory.inRun("setting.cfg").string().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// With --config the values go into the file named, its backup beside it, and the texts name them.
TEST(WindowsProgram, CalibrationWritesIntoTheConfigFile) {
    WorkDirectory directory("calibrate-config");
    const testSupport::ProcessResult run = testSupport::runProcess(
        calibrationLaunch(directory, STEPWRIGHT_SIM_EXE, {"--calibrate", "--config", "skyrim.cfg"}, 1, "skyrim.cfg"));
    ASSERT_TRUE(run.ended()) << run.error;
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(directory.runFiles(), (std::vector<std::string>{"skyrim.cfg", "skyrim.cfg.bak"}));
    expectCalibrated(directory, "skyrim.cfg");
    EXPECT_NE(run.out.find(withCrLf(testSupport::toShiftJis(aboutSettingsFile(calibration::saved, "skyrim.cfg")))),
              std::string::npos)
        << run.out;
}

// calibrate.cmd, as the zip holds it beside stepwright.exe (here the test build under that name),
// run by cmd.exe from another folder: the program in the script's folder, then a pause, which
// the second Enter answers.
TEST(WindowsProgram, CalibrateCmdRunsTheCalibrationBesideTheExeAndPauses) {
    WorkDirectory directory("calibrate-cmd");
    std::filesystem::create_directories(directory.run());
    std::filesystem::copy_file(STEPWRIGHT_SIM_EXE, directory.inRun("stepwright.exe"));
    std::filesystem::copy_file(STEPWRIGHT_CALIBRATE_CMD, directory.inRun("calibrate.cmd"));
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::filesystem::path cmd = std::filesystem::path(system) / "cmd.exe";
    const std::string script = directory.inRun("calibrate.cmd").string();
    const testSupport::ProcessResult run =
        testSupport::runProcess(calibrationLaunch(directory, cmd, {"/c", script}, 2));
    ASSERT_TRUE(run.ended()) << run.error;
    EXPECT_EQ(run.status, 0) << run.out;
    expectCalibrated(directory);
}

}  // namespace
