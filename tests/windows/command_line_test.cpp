// stepwright.exe's command line on the Windows API: --help and --version on standard output, the
// usage errors, a run on the file that --config names, and profile.cmd run by cmd.exe.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/readable_texts.hpp"
#include "windows/windows_support.hpp"

namespace {

using wintest::withCrLf;
using wintest::WorkDirectory;

namespace readable = testSupport::readable;

// Shift_JIS with CR LF, as a redirected standard output holds the program's texts.
const std::string help = withCrLf(testSupport::toShiftJis(std::string(readable::usage) + "\n" + std::string(readable::help)));
const std::string version = withCrLf("stepwright " STEPWRIGHT_VERSION_TEXT
                                     "\nCopyright (c) 2026 the Stepwright authors. MIT License: free to use, change "
                                     "and share, without warranty.\n");
const std::string usage = withCrLf(readable::usage);

const auto templateFile = testSupport::readExistingFile(STEPWRIGHT_EXPECTED_DIR "/setting.cfg");

testSupport::ProcessResult runWith(const WorkDirectory& directory, std::vector<std::string> arguments) {
    testSupport::ProcessRun launch = directory.runOf(STEPWRIGHT_EXE);
    launch.arguments = std::move(arguments);
    launch.limit = std::chrono::milliseconds(20000);
    return testSupport::runProcess(launch);
}

TEST(WindowsProgram, AnswersHelpAndVersionAndRefusesAnyOtherCommandLine) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--help"}, 0, help, ""},
        {{"--version"}, 0, version, ""},
        {{"--config", "skyrim.cfg", "--calibrate", "--help"}, 0, help, ""},
        {{"--calibrated"}, 2, "", usage},
        {{"--config"}, 2, "", usage},
        {{"--calibrate", "--calibrate"}, 2, "", usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        WorkDirectory directory("arguments");
        const testSupport::ProcessResult run = runWith(directory, c.arguments);
        ASSERT_TRUE(run.ended()) << run.error;
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(directory.runFiles().empty());
    }
}

// The file named is created from the template in its folder, and read: its error names it.
// setting.cfg, which would stop the run, is not read.
TEST(WindowsProgram, ConfigCreatesAndReadsTheNamedFile) {
    ASSERT_TRUE(templateFile.has_value());
    WorkDirectory directory("config");
    std::filesystem::create_directories(directory.inRun("games"));
    testSupport::writeFile(directory.inRun("setting.cfg"), "debugDisplay = 5\r\n");
    const testSupport::ProcessResult created = runWith(directory, {"--config", "games\\skyrim.cfg"});
    ASSERT_TRUE(created.ended()) << created.error;
    EXPECT_EQ(created.status, 0) << created.out;
    EXPECT_EQ(testSupport::readExistingFile(directory.inRun("games") / "skyrim.cfg"), templateFile);
    EXPECT_EQ(directory.runFiles(), (std::vector<std::string>{"games", "setting.cfg"}));

    testSupport::writeFile(directory.inRun("games") / "skyrim.cfg", "debugDisplay = 5\r\n");
    const testSupport::ProcessResult refused = runWith(directory, {"--config=games\\skyrim.cfg"});
    ASSERT_TRUE(refused.ended()) << refused.error;
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.out.ends_with("\r\ngames\\skyrim.cfg: Incorrect debugDisplay value.\r\n")) << refused.out;
}

// profile.cmd, as the zip holds it beside stepwright.exe, run by cmd.exe from another folder: the
// program in the script's folder on profile.cfg, made there from the template, then a pause,
// which the Enter answers.
TEST(WindowsProgram, ProfileCmdRunsTheProgramOnItsOwnFileAndPauses) {
    ASSERT_TRUE(templateFile.has_value());
    WorkDirectory directory("profile-cmd");
    const std::filesystem::path folder = directory.inRun("Stepwright");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(STEPWRIGHT_EXE, folder / "stepwright.exe");
    std::filesystem::copy_file(STEPWRIGHT_PROFILE_CMD, folder / "profile.cmd");
    testSupport::writeFile(folder / "setting.cfg", "debugDisplay = 5\r\n");
    testSupport::writeFile(directory.root() / "stdin", "\r\n");
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    testSupport::ProcessRun launch = directory.runOf(std::filesystem::path(system) / "cmd.exe");
    launch.arguments = {"/c", (folder / "profile.cmd").string()};
    launch.input = directory.root() / "stdin";
    launch.limit = std::chrono::milliseconds(30000);
    const testSupport::ProcessResult run = testSupport::runProcess(launch);
    ASSERT_TRUE(run.ended()) << run.error;
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(withCrLf(testSupport::toShiftJis(readable::notFound))), std::string::npos) << run.out;
    EXPECT_EQ(testSupport::readExistingFile(folder / "profile.cfg"), templateFile);
    EXPECT_EQ(testSupport::fileNames(folder),
              (std::vector<std::string>{"profile.cfg", "profile.cmd", "setting.cfg", "stepwright.exe"}));
    EXPECT_EQ(directory.runFiles(), std::vector<std::string>{"Stepwright"});
}

}  // namespace
