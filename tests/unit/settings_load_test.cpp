// loadSettings as the process sees it: run in a child process in a fresh directory, with its
// standard output and exit status collected.

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "settings/settings_file.hpp"
#include "platform/text_file.hpp"
#include "settings/settings_template.hpp"
#include "support/process.hpp"
#include "support/temporary_directory.hpp"

namespace {

namespace fs = std::filesystem;

// Root reads and writes whatever the permissions say, so a child that must meet them gives up
// root first and runs as nobody.
constexpr uid_t nobody = 65534;
constexpr std::chrono::seconds childTimeout{10};

struct ChildSetup {
    bool unprivileged = false;
    mode_t umask = 022;
    rlim_t fileSizeLimit = RLIM_INFINITY;  // past it, writes fail as on a full disk
};

struct ChildRun {
    std::string end;  // "status N", "signal N" or "timed out"
    std::string out;  // everything written to standard output
};

// The test executable started again as the child: the setup in this variable, "U MASK LIMIT" (U 1
// to give up root, MASK the umask in octal, LIMIT the largest file it may write or -1 for none).
constexpr const char* childVariable = "STEPWRIGHT_LOAD_SETTINGS_CHILD";

[[noreturn]] void runChild(const char* setup) {
    unsigned unprivileged = 0, mask = 022;
    long long sizeLimit = -1;
    if (std::sscanf(setup, "%u %o %lld", &unprivileged, &mask, &sizeLimit) != 3) {
        std::fputs("child: unreadable setup", stdout);
        std::fflush(stdout);
        _exit(97);
    }
    if (unprivileged != 0 && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
        std::fputs("child: cannot give up root", stdout);
        std::fflush(stdout);
        _exit(98);
    }
    umask(static_cast<mode_t>(mask));
    if (sizeLimit >= 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        const rlimit limit{static_cast<rlim_t>(sizeLimit), static_cast<rlim_t>(sizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    const Settings s = loadSettings();
    std::printf("returned %d %d %d %d %d", s.upArrowMode, s.prsKeyTime, s.legUpThreshold, s.debugDisplay,
                s.debugLog);
    std::fflush(stdout);
    _exit(0);
}

// In the child, loadSettings runs here, before GoogleTest starts, and the process ends with it.
[[maybe_unused]] const bool childEnded = [] {
    if (const char* setup = std::getenv(childVariable)) runChild(setup);
    return false;
}();

// loadSettings in a child process working in `dir`, through the shared process runner.
ChildRun runLoadSettings(const fs::path& dir, ChildSetup setup = {}) {
    char value[48];
    const long long sizeLimit =
        setup.fileSizeLimit == RLIM_INFINITY ? -1 : static_cast<long long>(setup.fileSizeLimit);
    std::snprintf(value, sizeof value, "%d %o %lld", setup.unprivileged ? 1 : 0, static_cast<unsigned>(setup.umask),
                  sizeLimit);
    const testSupport::ProcessResult result =
        testSupport::runProcess({.program = fs::read_symlink("/proc/self/exe").string(),
                                 .workingDirectory = dir,
                                 .environment = {std::string(childVariable) + "=" + value},
                                 .limit = childTimeout});
    ChildRun run;
    run.out = result.out;
    if (result.timedOut) run.end = "timed out";
    else if (result.status >= 0) run.end = "status " + std::to_string(result.status);
    else run.end = "signal " + std::to_string(-result.status);
    return run;
}

std::string templateOnDisk() {
    std::string text;
    for (std::string_view write : settingsTemplate) text += write;
    const std::vector<std::uint8_t> disk = platform::toDiskLineEnds(text);
    return std::string(disk.begin(), disk.end());
}

class LoadSettings : public testing::Test {
protected:
    void SetUp() override {
        dir_ = directory_.emplace("stepwright-settings").path();
        ASSERT_FALSE(dir_.empty());
        fs::permissions(dir_, fs::perms::all);  // reachable for the unprivileged child
    }
    void TearDown() override {
        if (!dir_.empty()) fs::permissions(dir_, fs::perms::all);
        directory_.reset();
    }

    fs::path file() const { return dir_ / "setting.cfg"; }

    void writeFile(const std::string& bytes) const {
        std::ofstream(file(), std::ios::binary) << bytes;
    }

    std::string fileBytes() const {
        if (!fs::is_regular_file(file())) return "(no file)";
        fs::permissions(file(), fs::perms::owner_read, fs::perm_options::add);
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::optional<testSupport::TemporaryDirectory> directory_;
    fs::path dir_;
};

TEST_F(LoadSettings, MissingFileIsCreatedFromTheTemplateAndReadBack) {
    const ChildRun first = runLoadSettings(dir_);
    EXPECT_EQ(first.end, "status 0");
    EXPECT_EQ(first.out, "returned 0 1000 2000 0 0");
    EXPECT_EQ(fileBytes(), templateOnDisk());
    EXPECT_EQ(fileBytes().size(), 606u);

    const ChildRun second = runLoadSettings(dir_);
    EXPECT_EQ(second.out, "returned 0 1000 2000 0 0");
    EXPECT_EQ(fileBytes(), templateOnDisk());
}

TEST_F(LoadSettings, ExistingFileIsReadAndLeftAsItIs) {
    for (const std::string content : {"", "# a comment only\r\n", "upArrowMode = 1\r\nlegUpThreshold = 300"}) {
        writeFile(content);
        const ChildRun run = runLoadSettings(dir_);
        EXPECT_EQ(run.end, "status 0") << content;
        EXPECT_EQ(run.out, content.size() > 20 ? "returned 1 0 0 0 0" : "returned 0 0 0 0 0") << content;
        EXPECT_EQ(fileBytes(), content);
    }
}

TEST_F(LoadSettings, BadFileEndsTheProcessWithItsMessage) {
    const struct {
        std::string content;
        std::string message;
    } cases[] = {
        {"debugLog = 1 # note\ndebugDisplay = 0\n", "Config parse error\n"},
        {"prsKeyTime = 2147483648\n", "setting.cfg: Incorrect prsKeyTime value.\n"},
        {std::string(91, 'x'), "Config data too long error\n"},
    };
    for (const auto& c : cases) {
        writeFile(c.content);
        const ChildRun run = runLoadSettings(dir_);
        EXPECT_EQ(run.end, "status 1") << c.content;
        EXPECT_EQ(run.out, c.message);
        EXPECT_EQ(fileBytes(), c.content);
    }
}

TEST_F(LoadSettings, DirectoryOfThatNameIsLeftUntouched) {
    fs::create_directory(file());
    const ChildRun run = runLoadSettings(dir_);
    EXPECT_EQ(run.end, "status 1");
    EXPECT_EQ(run.out, "setting file error");
    EXPECT_TRUE(fs::is_directory(file()));
    EXPECT_TRUE(fs::is_empty(file()));
}

// The file could be emptied and rewritten, but not read: it keeps what it holds.
TEST_F(LoadSettings, WriteOnlyFileIsLeftUntouched) {
    writeFile("prsKeyTime = 750\n");
    fs::permissions(file(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    const ChildRun run = runLoadSettings(dir_, {.unprivileged = true});
    EXPECT_EQ(run.end, "status 1");
    EXPECT_EQ(run.out, "setting file error");
    EXPECT_EQ(fileBytes(), "prsKeyTime = 750\n");
}

TEST_F(LoadSettings, FileThatCannotBeCreatedEndsTheProcess) {
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const ChildRun run = runLoadSettings(dir_, {.unprivileged = true});
    EXPECT_EQ(run.end, "status 1");
    EXPECT_EQ(run.out, "setting file error");
    EXPECT_FALSE(fs::exists(file()));
}

// With umask 0444 the fresh file is created write-only: it could be written again and again, but
// it is written once and then cannot be read.
TEST_F(LoadSettings, FreshFileThatCannotBeReadIsNotWrittenAgain) {
    const ChildRun run = runLoadSettings(dir_, {.unprivileged = true, .umask = 0444});
    EXPECT_EQ(run.end, "status 1");
    EXPECT_EQ(run.out, "setting file error");
    EXPECT_EQ(fileBytes(), templateOnDisk());
}

// The template cannot be stored whole: the part that reached the disk is removed, not read back
// with its missing keys at 0 and kept for every later run. The child's standard output is a file
// as well, so each limit leaves room for the message. (A file system with no room at all: the
// whole-program tests.)
TEST_F(LoadSettings, TemplateThatCannotBeStoredWholeIsRemoved) {
    for (const rlim_t limit : {rlim_t{32}, rlim_t{300}}) {
        SCOPED_TRACE(limit);
        const ChildRun run = runLoadSettings(dir_, {.fileSizeLimit = limit});
        EXPECT_EQ(run.end, "status 1");
        EXPECT_EQ(run.out, "setting file error");
        EXPECT_FALSE(fs::exists(file()));
    }
}

}  // namespace
