// New values written into "setting.cfg": only their lines change, every other byte stays, and the
// file on disk is the old one whole or the new one whole, the old one kept as the backup.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "settings/settings_file.hpp"
#include "settings/settings_parser.hpp"
#include "settings/settings_template.hpp"
#include "support/temporary_directory.hpp"

namespace {

namespace fs = std::filesystem;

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
        // The reader drops a last line without a line end (Notepad saves the template so): the
        // new line goes before it, which stays as the reader leaves it.
        {"no line end at the end", withCrLf(lf) + "upArrowMode = 1",
         withCrLf(lfAfter) + "upArrowMode = 1"},
        // Reading ends at a 0xFF: the new lines go before its line, the lines behind it stay unread.
        {"0xFF at the end", withCrLf(lf) + "\xff", withCrLf(lfAfter) + "\xff"},
        {"0xFF before a key", "prsKeyTime = 5\n\xff\nlegUpThreshold = 7\n",
         "prsKeyTime = 1980\nlegUpThreshold = 1680\nrunKeyTime = 790\n\xff\nlegUpThreshold = 7\n"},
        // A last line that a comment joins to the line before it: the new lines go after the
        // last line that the reader completes, and both stay unread.
        {"joined last line", "legUpThreshold = 1\nprsKeyTime = 2\nrunKeyTime = 3# c\nupArrowMode = 1",
         "legUpThreshold = 1680\nprsKeyTime = 1980\nrunKeyTime = 790\nrunKeyTime = 3# c\nupArrowMode = 1"},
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

// A file that the reader refuses is not rewritten.
TEST(SettingsRewrite, RefusesAFileThatWouldNotGiveTheValues) {
    EXPECT_FALSE(rewrite("debugLog = 3\n").has_value());
    EXPECT_FALSE(rewrite("prsKeyTime = 1 x\n").has_value());
}

class SettingsSave : public ::testing::Test {
protected:
    testSupport::TemporaryDirectory dir{"stepwright-save"};
    SettingsFilePaths paths = settingsFilePathsFor((dir.path() / "setting.cfg").string());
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

// Every name in the folder and below, relative to it; links are not followed.
std::set<std::string> namesIn(const fs::path& folder, const std::string& prefix = "") {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = prefix + entry.path().filename().string();
        names.insert(name);
        if (fs::is_directory(fs::symlink_status(entry.path()))) names.merge(namesIn(entry.path(), name + "/"));
    }
    return names;
}

constexpr uid_t nobody = 65534;

// Who saves: the test's own user; one without root's rights (nobody when the test runs as root);
// nobody, in a case that only root can set up (a file of root's); root, on a file of nobody's.
enum class Runner { self, unprivileged, nobodyOnRootsFile, rootOnNobodysFile };

// The values saved by a child process that has become nobody; its status is the outcome.
SaveOutcome saveAsNobody(const SettingsFilePaths& paths) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(255);
        _exit(static_cast<int>(saveSettingsValues(calibrated, paths)));
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 255) << status;
    return static_cast<SaveOutcome>(WEXITSTATUS(status));
}

fs::perms permissionsOf(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::mask; }

// The disk as a player, a dotfiles manager or an editor may leave it. Each case sets it up in a
// folder of its own, and names the files that must hold the new bytes or keep what they had, and
// the links that must stay; no other file may be left.
TEST_F(SettingsSave, WritesWhereThePlayersFileIsAndTouchesNothingElse) {
    const std::string old = withCrLf(templateText());
    const std::string rewritten = *rewrite(old);
    const std::string mine = "the player's own\n";
    // Root may write every file and folder: a case about what a player may not write is run by
    // another user, which only root can set up.
    const bool root = geteuid() == 0;
    const auto toNobody = [](const fs::path& path) { ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0) << path; };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> setup;
        SaveOutcome outcome;
        std::vector<std::pair<std::string, std::string>> contents;  // name, bytes
        std::vector<std::pair<std::string, std::string>> links;     // name, where it leads
        fs::perms mode = fs::perms::none;                          // of setting.cfg, when set
        Runner runner = Runner::self;
        std::optional<uid_t> owner = std::nullopt;  // of setting.cfg, when checked
    };
    const std::vector<Case> cases = {
        {"a symbolic link into a dotfiles folder",
         [&](const fs::path& at) {
             fs::create_directory(at / "dotfiles");
             testSupport::writeFile(at / "dotfiles/stepwright.cfg", old);
             fs::create_symlink("dotfiles/stepwright.cfg", at / "setting.cfg");
         },
         SaveOutcome::savedThroughLink,
         {{"dotfiles/stepwright.cfg", rewritten}, {"dotfiles/stepwright.cfg.bak", old}},
         {{"setting.cfg", "dotfiles/stepwright.cfg"}}},
        {"a link to a link",
         [&](const fs::path& at) {
             fs::create_directory(at / "dotfiles");
             testSupport::writeFile(at / "dotfiles/stepwright.cfg", old);
             fs::create_symlink("stepwright.cfg", at / "dotfiles/current.cfg");
             fs::create_symlink("./dotfiles/current.cfg", at / "setting.cfg");
         },
         SaveOutcome::savedThroughLink,
         {{"dotfiles/stepwright.cfg", rewritten}, {"dotfiles/stepwright.cfg.bak", old}},
         {{"setting.cfg", "./dotfiles/current.cfg"}, {"dotfiles/current.cfg", "stepwright.cfg"}}},
        // As the normal run would, the file is made where the link leads.
        {"a link to a file not made yet",
         [&](const fs::path& at) {
             fs::create_directory(at / "dotfiles");
             fs::create_symlink("dotfiles/stepwright.cfg", at / "setting.cfg");
         },
         SaveOutcome::created, {{"dotfiles/stepwright.cfg", rewritten}}, {{"setting.cfg", "dotfiles/stepwright.cfg"}}},
        {"a link into a folder that is gone",
         [&](const fs::path& at) { fs::create_symlink("gone/stepwright.cfg", at / "setting.cfg"); },
         SaveOutcome::noFolder, {}, {{"setting.cfg", "gone/stepwright.cfg"}}},
        {"a link to itself", [&](const fs::path& at) { fs::create_symlink("setting.cfg", at / "setting.cfg"); },
         SaveOutcome::brokenLink, {}, {{"setting.cfg", "setting.cfg"}}},
        {"a hard link: the other name sees the values",
         [&](const fs::path& at) {
             testSupport::writeFile(at / "setting.cfg", old);
             fs::create_hard_link(at / "setting.cfg", at / "other.cfg");
         },
         SaveOutcome::saved, {{"setting.cfg", rewritten}, {"other.cfg", rewritten}, {"setting.cfg.bak", old}}, {}},
        {"a file only its owner may read",
         [&](const fs::path& at) {
             testSupport::writeFile(at / "setting.cfg", old);
             fs::permissions(at / "setting.cfg", fs::perms::owner_read | fs::perms::owner_write);
         },
         SaveOutcome::saved, {{"setting.cfg", rewritten}, {"setting.cfg.bak", old}}, {},
         fs::perms::owner_read | fs::perms::owner_write},
        {"a file made read-only",
         [&](const fs::path& at) {
             testSupport::writeFile(at / "setting.cfg", old);
             fs::permissions(at / "setting.cfg", fs::perms::owner_read | fs::perms::group_read);
         },
         SaveOutcome::readOnly, {{"setting.cfg", old}}, {}, fs::perms::owner_read | fs::perms::group_read},
        {"setting.cfg.bak a link to another file",
         [&](const fs::path& at) {
             testSupport::writeFile(at / "setting.cfg", old);
             testSupport::writeFile(at / "precious.txt", mine);
             fs::create_symlink("precious.txt", at / "setting.cfg.bak");
         },
         SaveOutcome::saved, {{"setting.cfg", rewritten}, {"setting.cfg.bak", old}, {"precious.txt", mine}}, {}},
        {"setting.cfg.new a link to setting.cfg",
         [&](const fs::path& at) {
             testSupport::writeFile(at / "setting.cfg", old);
             fs::create_symlink("setting.cfg", at / "setting.cfg.new");
         },
         SaveOutcome::saved, {{"setting.cfg", rewritten}, {"setting.cfg.bak", old}},
         {{"setting.cfg.new", "setting.cfg"}}},
        {"setting.cfg.new a file of the player's",
         [&](const fs::path& at) {
             testSupport::writeFile(at / "setting.cfg", old);
             testSupport::writeFile(at / "setting.cfg.new", mine);
         },
         SaveOutcome::saved, {{"setting.cfg", rewritten}, {"setting.cfg.bak", old}, {"setting.cfg.new", mine}}, {}},
        {"setting.cfg.new a folder",
         [&](const fs::path& at) {
             testSupport::writeFile(at / "setting.cfg", old);
             fs::create_directory(at / "setting.cfg.new");
             testSupport::writeFile(at / "setting.cfg.new/inside", mine);
         },
         SaveOutcome::saved, {{"setting.cfg", rewritten}, {"setting.cfg.bak", old}, {"setting.cfg.new/inside", mine}},
         {}},
        {"setting.cfg.bak a folder",
         [&](const fs::path& at) {
             testSupport::writeFile(at / "setting.cfg", old);
             fs::create_directory(at / "setting.cfg.bak");
         },
         SaveOutcome::backupFailed, {{"setting.cfg", old}}, {}},
        {"setting.cfg a folder", [&](const fs::path& at) { fs::create_directory(at / "setting.cfg"); },
         SaveOutcome::notAFile, {}, {}},
        {"a folder that cannot be written",
         [&](const fs::path& at) {
             testSupport::writeFile(at / "setting.cfg", old);
             if (root) toNobody(at), toNobody(at / "setting.cfg");
             fs::permissions(at, fs::perms::owner_read | fs::perms::owner_exec);
         },
         SaveOutcome::folderNotWritable, {{"setting.cfg", old}}, {}, fs::perms::none, Runner::unprivileged},
        // The folder may be written, the file not (another's): it is not replaced.
        {"a file of another user's",
         [&](const fs::path& at) {
             testSupport::writeFile(at / "setting.cfg", old);
             toNobody(at);
         },
         SaveOutcome::noPermission, {{"setting.cfg", old}}, {}, fs::perms::none, Runner::nobodyOnRootsFile, 0},
        // One that the player may write but a new file of the player's could not replace (its
        // owner would change): rewritten in place.
        {"a file of another user's that the player may write",
         [&](const fs::path& at) {
             testSupport::writeFile(at / "setting.cfg", old);
             fs::permissions(at / "setting.cfg", fs::perms::all & ~(fs::perms::others_exec | fs::perms::group_exec |
                                                                    fs::perms::owner_exec));
             toNobody(at);
         },
         SaveOutcome::saved, {{"setting.cfg", rewritten}, {"setting.cfg.bak", old}}, {}, fs::perms::none,
         Runner::nobodyOnRootsFile, 0},
        // Written by root, a file of the player's stays the player's.
        {"a file of another owner kept",
         [&](const fs::path& at) {
             testSupport::writeFile(at / "setting.cfg", old);
             toNobody(at / "setting.cfg");
         },
         SaveOutcome::saved, {{"setting.cfg", rewritten}, {"setting.cfg.bak", old}}, {}, fs::perms::none,
         Runner::rootOnNobodysFile, nobody},
        // Read by a normal run, so calibrated: the last line stays unread as it was.
        {"no line end at the end, as Notepad saves it",
         [&](const fs::path& at) { testSupport::writeFile(at / "setting.cfg", old + "upArrowMode = 1"); },
         SaveOutcome::saved,
         {{"setting.cfg", rewritten + "upArrowMode = 1"}, {"setting.cfg.bak", old + "upArrowMode = 1"}}, {}},
        {"a 0xFF byte", [&](const fs::path& at) { testSupport::writeFile(at / "setting.cfg", old + "\xff"); },
         SaveOutcome::saved, {{"setting.cfg", rewritten + "\xff"}, {"setting.cfg.bak", old + "\xff"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!root && c.runner != Runner::self && c.runner != Runner::unprivileged) continue;
        testSupport::TemporaryDirectory at{"stepwright-disk"};
        c.setup(at.path());
        const std::set<std::string> before = namesIn(at.path());
        const SettingsFilePaths paths = settingsFilePathsFor((at.path() / "setting.cfg").string());
        EXPECT_EQ(root && (c.runner == Runner::unprivileged || c.runner == Runner::nobodyOnRootsFile)
                      ? saveAsNobody(paths)
                      : saveSettingsValues(calibrated, paths),
                  c.outcome);
        if (c.owner) {
            struct stat state {};
            ASSERT_EQ(stat((at.path() / "setting.cfg").c_str(), &state), 0);
            EXPECT_EQ(state.st_uid, *c.owner);
        }
        fs::permissions(at.path(), fs::perms::owner_all);
        for (const auto& [name, bytes] : c.contents) EXPECT_EQ(testSupport::readExistingFile(at.path() / name), bytes) << name;
        for (const auto& [name, target] : c.links) {
            ASSERT_TRUE(fs::is_symlink(at.path() / name)) << name;
            EXPECT_EQ(fs::read_symlink(at.path() / name), target) << name;
        }
        if (c.mode != fs::perms::none) {
            EXPECT_EQ(permissionsOf(at.path() / "setting.cfg"), c.mode);
            if (c.outcome == SaveOutcome::saved) {
                EXPECT_EQ(permissionsOf(at.path() / "setting.cfg.bak"), c.mode);
            }
        }
        // No other file is left: none of the program's temporary files.
        for (const std::string& name : namesIn(at.path())) {
            if (before.contains(name)) continue;
            EXPECT_TRUE(std::ranges::any_of(c.contents, [&](const auto& content) { return content.first == name; }))
                << name;
        }
    }
}

TEST_F(SettingsSave, LeavesAFileItCannotRewrite) {
    dir.write("setting.cfg", "debugLog = 3\r\n");
    EXPECT_EQ(saveSettingsValues(calibrated, paths), SaveOutcome::wouldNotRead);
    EXPECT_EQ(dir.read("setting.cfg"), "debugLog = 3\r\n");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"setting.cfg"}));
}

// A full disk part of the way through the new file (a file size limit past the old file's size,
// in a child process): the old file stays whole and no part-written file is left. A file with
// another name, rewritten in place, is found too small before any of its bytes change.
TEST_F(SettingsSave, AFullDiskLeavesTheOldFileWhole) {
    const std::string old = "legUpThreshold = 2000\r\n";
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "hard-linked" : "one name");
        testSupport::TemporaryDirectory at{"stepwright-full"};
        at.write("setting.cfg", old);
        if (hardLinked) fs::create_hard_link(at.path() / "setting.cfg", at.path() / "other.cfg");
        const SettingsFilePaths paths = settingsFilePathsFor((at.path() / "setting.cfg").string());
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
        EXPECT_EQ(at.read("setting.cfg"), old);
        EXPECT_EQ(at.read("setting.cfg.bak"), old);
        EXPECT_EQ(fs::hard_link_count(at.path() / "setting.cfg"), hardLinked ? 2u : 1u);
        EXPECT_EQ(at.files().size(), hardLinked ? 3u : 2u);
    }
}

}  // namespace
