// The command line of the whole program: --help and --version, the usage errors, and a run on
// the settings file that --config names, with the calibration writing into it.

#include <gtest/gtest.h>

#include <filesystem>

#include "harness.hpp"
#include "sim/calibration_scenario.hpp"

namespace e2e {
namespace {

namespace calibration = texts::calibration;

const std::string help = std::string(texts::usage) + "\n" + std::string(texts::help);
const std::string version = "stepwright " STEPWRIGHT_VERSION_TEXT
                            "\nCopyright (c) 2026 the Stepwright authors. MIT License: free to use, change and "
                            "share, without warranty.\n";

// Nothing is read or written by these: no settings file, no log.
TEST(RealProgram, AnswersHelpAndVersionAndRefusesAnyOtherCommandLine) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--help"}, 0, help, ""},
        {{"--version"}, 0, version, ""},
        {{"--calibrate", "--config", "skyrim.cfg", "--help"}, 0, help, ""},
        {{"--version", "--help"}, 0, version, ""},
        {{"--unknown", "--version"}, 0, version, ""},
        {{"--unknown"}, 2, "", std::string(texts::usage)},
        {{"calibrate"}, 2, "", std::string(texts::usage)},
        {{"--calibrate", "x"}, 2, "", std::string(texts::usage)},
        {{"--calibrate", "--config"}, 2, "", std::string(texts::usage)},
        {{"--config="}, 2, "", std::string(texts::usage)},
        {{"--calibrate", "--calibrate"}, 2, "", std::string(texts::usage)},
        {{"--config", "a.cfg", "--config=b.cfg"}, 2, "", std::string(texts::usage)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        Sandbox box;
        const RunResult run = box.run(Program::real, std::chrono::seconds(20), {}, Launch{.arguments = c.arguments});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(box.files().empty());
    }
}

// The file named is read, in any spelling of the option and wherever it lies; setting.cfg, which
// would stop the run, is not. The debug log stays in the working directory.
TEST(SimulatedProgram, ConfigReadsTheNamedFileAndNotSettingCfg) {
    const std::string settings = SettingsFile{.upArrowMode = 1, .debugLog = 1}.text();
    const struct {
        std::vector<std::string> arguments;
        std::string file;
        std::vector<std::string> files;  // in the working directory, after the run
    } cases[] = {
        {{"--config", "up.cfg"}, "up.cfg", {"games", "setting.cfg", "stepwright.log", "up.cfg"}},
        {{"--config=up.cfg"}, "up.cfg", {"games", "setting.cfg", "stepwright.log", "up.cfg"}},
        {{"--config", "games/up.cfg"}, "games/up.cfg", {"games", "setting.cfg", "stepwright.log"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Sandbox box;
        std::filesystem::create_directory(box.work() / "games");
        box.writeFile(c.file, settings);
        box.writeFile("setting.cfg", "debugLog = 3\n");
        box.useScenario("behind_others.scn");
        const RunResult run =
            box.run(Program::simulated, std::chrono::seconds(20), {}, Launch{.arguments = c.arguments});
        EXPECT_RUN(run, 0);
        ASSERT_GE(run.trace.lines.size(), 2u);
        EXPECT_EQ(run.trace.lines[1].text, "mapvk 0x26 0x0 0x48");  // the Up arrow of upArrowMode = 1
        EXPECT_EQ(box.readFile(c.file), settings);
        EXPECT_EQ(box.readFile("setting.cfg"), "debugLog = 3\n");
        EXPECT_NE(box.logText(), "");
        EXPECT_EQ(box.files(), c.files);
    }
}

// A file that is not there is made from the template, as setting.cfg is, and no setting.cfg.
TEST(RealProgram, ConfigCreatesAMissingFileFromTheTemplate) {
    Sandbox box;
    std::filesystem::create_directory(box.work() / "games");
    const RunResult run = box.run(Program::real, std::chrono::seconds(20), {},
                                  Launch{.arguments = {"--config", "games/skyrim.cfg"}});
    EXPECT_RUN(run, 0);
    EXPECT_TRUE(run.out.ends_with(texts::notFound)) << run.out;
    EXPECT_EQ(box.files(), std::vector<std::string>{"games"});
    EXPECT_EQ(testSupport::fileNames(box.work() / "games"), std::vector<std::string>{"skyrim.cfg"});
    const std::optional<std::string> created = box.readFile("games/skyrim.cfg");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->size(), 606u);
    EXPECT_NE(created->find("\r\nupArrowMode = 0\r\n"), std::string::npos);
}

// The settings' own messages, naming the file as it was given (shown in the console's encoding),
// and status 1 before any HID call. Nothing is made: no setting.cfg, no file in place of the
// one that could not be made.
TEST(SimulatedProgram, ConfigErrorsNameTheFileAndEndWithOne) {
    const struct {
        std::string file;
        std::optional<std::string> content;  // none: the file is not there
        std::string message;
        std::vector<std::string> files;  // in the working directory, after the run
    } cases[] = {
        {"skyrim.cfg", "debugLog = 3\n", "skyrim.cfg: Incorrect debugLog value.\n", {"games", "skyrim.cfg"}},
        {"games/skyrim.cfg", "gamepadMode = 2\n", "games/skyrim.cfg: Incorrect gamepadMode value.\n", {"games"}},
        {"skyrim.cfg", "prsKeyTime = 5 \n", "Config parse error\n", {"games", "skyrim.cfg"}},
        {"ゲーム.cfg", "debugLog = 3\n", "ゲーム.cfg: Incorrect debugLog value.\n", {"games", "ゲーム.cfg"}},
        // Bytes that are not UTF-8, and a character that Shift_JIS lacks.
        {"\xff\xfe.cfg", "debugLog = 3\n", "?.cfg: Incorrect debugLog value.\n", {"games", "\xff\xfe.cfg"}},
        {"caf\u00e9\U0001F600.cfg", "debugLog = 3\n", "caf??.cfg: Incorrect debugLog value.\n",
         {"caf\u00e9\U0001F600.cfg", "games"}},
        {"nowhere/skyrim.cfg", std::nullopt, "setting file error", {"games"}},  // in a folder that is not there
        {"games", std::nullopt, "setting file error", {"games"}},               // a folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Sandbox box;
        std::filesystem::create_directory(box.work() / "games");
        if (c.content) box.writeFile(c.file, *c.content);
        box.useScenario("behind_others.scn");
        const RunResult run =
            box.run(Program::simulated, std::chrono::seconds(20), {}, Launch{.arguments = {"--config", c.file}});
        EXPECT_RUN(run, 1);
        EXPECT_TRUE(run.out.ends_with(c.message)) << run.out;
        EXPECT_TRUE(run.trace.lines.empty());
        if (c.content) {
            EXPECT_EQ(box.readFile(c.file), c.content);
        }
        EXPECT_EQ(box.files(), c.files);
        EXPECT_EQ(testSupport::fileNames(box.work() / "games").size(), c.file.starts_with("games/") ? 1u : 0u);
    }
}

// The calibration writes into the file named, its backup beside it, and says so by their names.
TEST(SimulatedProgram, CalibrationWritesIntoTheConfigFile) {
    Sandbox box;
    std::filesystem::create_directory(box.work() / "games");
    box.writeFile("games/skyrim.cfg", SettingsFile{}.text());
    box.writeScenario(sim::calibrationScenario(true));
    const RunResult run =
        box.run(Program::simulated, std::chrono::seconds(90), {},
                Launch{.arguments = {"--config", "games/skyrim.cfg", "--calibrate"}, .input = "\n"});
    EXPECT_RUN(run, 0);
    EXPECT_EQ(box.files(), std::vector<std::string>{"games"});
    EXPECT_EQ(testSupport::fileNames(box.work() / "games"), (std::vector<std::string>{"skyrim.cfg", "skyrim.cfg.bak"}));
    EXPECT_EQ(box.readFile("games/skyrim.cfg.bak"), SettingsFile{}.text());
    EXPECT_NE(box.readFile("games/skyrim.cfg").value_or("").find("\nlegUpThreshold = 1920\n"), std::string::npos);
    const std::string prompt = calibration::aboutSettingsFile(calibration::savePrompt, "games/skyrim.cfg");
    const std::string saved = calibration::aboutSettingsFile(calibration::saved, "games/skyrim.cfg");
    EXPECT_EQ(missingInOrder(run.out, {prompt, saved}), "") << run.out;
    EXPECT_NE(saved.find("games/skyrim.cfg.bak"), std::string::npos);
}

}  // namespace
}  // namespace e2e
