// New values written into "setting.cfg": only their lines change, every other byte stays, and the
// file on disk is the old one whole or the new one whole, the old one kept as the backup.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>

#include "settings/settings_file.hpp"
#include "settings/settings_parser.hpp"
#include "settings/settings_template.hpp"
#include "support/temporary_directory.hpp"

namespace {

const std::array<SettingsValue, 3> calibrated = {{
    {"legUpThreshold", &Settings::legUpThreshold, 1680},
    {"prsKeyTime", &Settings::prsKeyTime, 1980},
    {"runKeyTime", &Settings::runKeyTime, 790},
}};

std::string templateText() {
    std::string text;
    for (std::string_view write : settingsTemplate) text += write;
    return text;
}

std::string withCrLf(const std::string& text) {
    std::string disk;
    for (char c : text) {
        if (c == '\n') disk += '\r';
        disk += c;
    }
    return disk;
}

// The text with each `from` replaced by `to` once.
std::string replaced(std::string text, std::initializer_list<std::pair<std::string, std::string>> edits) {
    for (const auto& [from, to] : edits) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

std::optional<std::string> rewrite(const std::string& disk, std::span<const SettingsValue> values = calibrated) {
    const auto bytes = reinterpret_cast<const std::uint8_t*>(disk.data());
    const auto result = rewriteSettings({bytes, disk.size()}, values);
    if (!result) return std::nullopt;
    return std::string(result->begin(), result->end());
}

TEST(SettingsRewrite, ChangesOnlyTheValuesOfTheKeysLines) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const std::string lf = templateText();
    const std::string lfAfter = replaced(lf, {{"prsKeyTime = 1000\n", "prsKeyTime = 1980\n"},
                                              {"legUpThreshold = 2000\n", "legUpThreshold = 1680\n"}}) +
                                "runKeyTime = 790\n";
    const std::vector<Case> cases = {
        // The template as the program writes it: CR LF, the Shift_JIS comments kept, the key that
        // it lacks appended with the file's own line end.
        {"template, CR LF", withCrLf(lf), withCrLf(lfAfter)},
        {"template, LF", lf, lfAfter},
        // The reader's own spellings of a value: no '=', several of them, none at all.
        {"spellings", "prsKeyTime 500\r\nlegUpThreshold = = 2500\r\nrunKeyTime =\r\n",
         "prsKeyTime 1980\r\nlegUpThreshold = = 1680\r\nrunKeyTime =790\r\n"},
        // The reader takes a key's last line: that one changes.
        {"a key twice", "legUpThreshold = 1\nlegUpThreshold = 2\nprsKeyTime = 3\nrunKeyTime = 4\n",
         "legUpThreshold = 1\nlegUpThreshold = 1680\nprsKeyTime = 1980\nrunKeyTime = 790\n"},
        // Lines the reader ignores are no key's line; a last line without a line end gets one.
        {"not a key's line", "prsKeyTime=500\r\n#legUpThreshold = 5\r\n  runKeyTime = 1",
         "prsKeyTime=500\r\n#legUpThreshold = 5\r\n  runKeyTime = 1\r\nlegUpThreshold = 1680\r\n"
         "prsKeyTime = 1980\r\nrunKeyTime = 790\r\n"},
        // A comment that ends a key's line joins the next line to it: the value is put in
        // before the comment, the comment kept.
        {"comment after the value", "legUpThreshold = 2000# mine\n\nprsKeyTime = 1\nrunKeyTime = 2\n",
         "legUpThreshold = 1680# mine\n\nprsKeyTime = 1980\nrunKeyTime = 790\n"},
        // A line that the reader joins to a comment before it (and so ignores) keeps its value,
        // and the values go to lines of their own at the end.
        {"key behind a comment", "  # x\nlegUpThreshold = 2000\nprsKeyTime = 1\n",
         "  # x\nlegUpThreshold = 2000\nprsKeyTime = 1\nlegUpThreshold = 1680\nprsKeyTime = 1980\nrunKeyTime = 790\n"},
        // A line of 89 bytes, the most the reader takes, that a longer value would make too long.
        {"line at the limit", "legUpThreshold " + std::string(73, '=') + "2\n",
         "legUpThreshold " + std::string(73, '=') + "2\nlegUpThreshold = 1680\nprsKeyTime = 1980\nrunKeyTime = 790\n"},
        {"empty file", "", "legUpThreshold = 1680\r\nprsKeyTime = 1980\r\nrunKeyTime = 790\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> after = rewrite(c.before);
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(*after, c.after);
    }
}

// The calibration's fourth value, the detector: its line changes like the others' where the file
// has one (the player's 0 too), and is appended after them where it has none.
TEST(SettingsRewrite, WritesTheDetectorLikeTheValues) {
    const std::array<SettingsValue, 4> withDetector = {{
        calibrated[0], calibrated[1], calibrated[2], {"adaptiveDetection", &Settings::adaptiveDetection, 1}}};
    const std::string lf = templateText();
    const std::string values = replaced(lf, {{"prsKeyTime = 1000\n", "prsKeyTime = 1980\n"},
                                             {"legUpThreshold = 2000\n", "legUpThreshold = 1680\n"}});
    const std::string chosen = "adaptiveDetection = 0\r\n# the template's detector\r\n";
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"no line: appended last", withCrLf(lf), withCrLf(values + "runKeyTime = 790\nadaptiveDetection = 1\n")},
        {"the player's 0", withCrLf(lf) + chosen,
         withCrLf(values) + "adaptiveDetection = 1\r\n# the template's detector\r\nrunKeyTime = 790\r\n"},
        {"already 1", "adaptiveDetection = 1\n", "adaptiveDetection = 1\nlegUpThreshold = 1680\nprsKeyTime = 1980\n"
                                                 "runKeyTime = 790\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrite(c.before, withDetector), c.after);
    }
}

// A file that the reader refuses, or one whose new lines the reader would never reach, is not
// rewritten.
TEST(SettingsRewrite, RefusesAFileThatWouldNotGiveTheValues) {
    EXPECT_FALSE(rewrite("debugLog = 3\n").has_value());
    EXPECT_FALSE(rewrite("prsKeyTime = 1 x\n").has_value());
    EXPECT_FALSE(rewrite("upArrowMode = 0\n\xff\n").has_value());
}

class SettingsSave : public ::testing::Test {
protected:
    testSupport::TemporaryDirectory dir{"stepwright-save"};
    std::string file = (dir.path() / "setting.cfg").string();
    std::string backup = (dir.path() / "setting.cfg.bak").string();
    std::string temporary = (dir.path() / "setting.cfg.new").string();
    SettingsFilePaths paths{file.c_str(), backup.c_str(), temporary.c_str()};
};

TEST_F(SettingsSave, KeepsTheOldFileAsTheBackup) {
    const std::string old = withCrLf(templateText());
    dir.write("setting.cfg", old);
    ASSERT_EQ(saveSettingsValues(calibrated, paths), SaveOutcome::saved);
    EXPECT_EQ(dir.read("setting.cfg"), *rewrite(old));
    EXPECT_EQ(dir.read("setting.cfg.bak"), old);
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"setting.cfg", "setting.cfg.bak"}));
}

// As a normal run would, a missing file is made from the template first; there is no old file
// to keep.
TEST_F(SettingsSave, MakesAMissingFileFromTheTemplate) {
    ASSERT_EQ(saveSettingsValues(calibrated, paths), SaveOutcome::created);
    EXPECT_EQ(dir.read("setting.cfg"), *rewrite(withCrLf(templateText())));
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"setting.cfg"}));
}

TEST_F(SettingsSave, LeavesAFileItCannotRewrite) {
    dir.write("setting.cfg", "debugLog = 3\r\n");
    EXPECT_EQ(saveSettingsValues(calibrated, paths), SaveOutcome::notWritable);
    EXPECT_EQ(dir.read("setting.cfg"), "debugLog = 3\r\n");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"setting.cfg"}));
}

// The new file cannot be made where it would go: the old file stays as it was.
TEST_F(SettingsSave, AFailedWriteLeavesTheOldFile) {
    const std::string old = withCrLf(templateText());
    dir.write("setting.cfg", old);
    std::filesystem::create_directory(temporary);
    EXPECT_EQ(saveSettingsValues(calibrated, paths), SaveOutcome::writeFailed);
    EXPECT_EQ(dir.read("setting.cfg"), old);
}

// A full disk part of the way through the new file (a file size limit past the old file's size,
// in a child process): the old file stays whole and no part-written file is left.
TEST_F(SettingsSave, AFullDiskLeavesTheOldFileWhole) {
    const std::string old = "legUpThreshold = 2000\r\n";
    dir.write("setting.cfg", old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{old.size() + 10, old.size() + 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(saveSettingsValues(calibrated, paths) == SaveOutcome::writeFailed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(dir.read("setting.cfg"), old);
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"setting.cfg", "setting.cfg.bak"}));
}

}  // namespace
