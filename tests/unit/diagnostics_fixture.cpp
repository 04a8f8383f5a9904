/*
 * Gives each diagnostics test a temporary directory of its own: the log is looked for in work, the
 * current directory, while the captured console and the input lie beside it. startConsole and
 * stopConsole go in pairs around the code under test, joined by the saved descriptor.
 */
#include "diagnostics_fixture.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "diagnostics/diagnostics.hpp"

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void DiagnosticsTest::SetUp() {
    root_ = directory_.emplace("stepwright-diagnostics").path();
    ASSERT_FALSE(root_.empty());
    fs::create_directory(root_ / "work");
    previousDirectory_ = fs::current_path();
    fs::current_path(root_ / "work");
    giveInput("");
}

void DiagnosticsTest::TearDown() {
    // A test that ended at a failed assertion may have left stdout redirected.
    if (savedStdout_ >= 0) stopConsole();
    closeDebugLog();
    openDebugLogAt(levels(0, 0), fixedTime());
    std::freopen("/dev/null", "r", stdin);
    // Empty when SetUp stopped before changing directory; otherwise the temporary directory is
    // left before it is removed.
    if (!previousDirectory_.empty()) fs::current_path(previousDirectory_);
    directory_.reset();
}

void DiagnosticsTest::startConsole() {
    // Text buffered so far belongs to the old stdout and would otherwise land in the capture;
    // stopConsole flushes for the opposite reason.
    std::fflush(stdout);
    savedStdout_ = dup(STDOUT_FILENO);
    const int capture = open((root_ / "console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(capture, STDOUT_FILENO);
    close(capture);
}

std::string DiagnosticsTest::stopConsole() {
    std::fflush(stdout);
    dup2(savedStdout_, STDOUT_FILENO);
    close(savedStdout_);
    savedStdout_ = -1;
    return readBytes(root_ / "console");
}

void DiagnosticsTest::giveInput(std::string_view text) {
    const fs::path input = root_ / "input";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // stdin opens it.
    std::ofstream(input, std::ios::binary) << text;
    ASSERT_NE(std::freopen(input.c_str(), "r", stdin), nullptr);
}

bool DiagnosticsTest::logExists() const { return fs::exists(root_ / "work" / "stepwright.log"); }

std::string DiagnosticsTest::logOnDisk() const { return readBytes(root_ / "work" / "stepwright.log"); }

Settings levels(int debugDisplay, int debugLog) {
    Settings settings;
    settings.debugDisplay = debugDisplay;
    settings.debugLog = debugLog;
    return settings;
}

std::tm localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    // tm counts years from 1900 and months from 0: November 2020 becomes 120 and 10.
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

std::tm fixedTime() { return localTime(2020, 11, 3, 9, 5, 7); }

