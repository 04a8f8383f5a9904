// The administrator check on the Windows API: what the system answers the platform layer, what
// the answers cost, and runs of stepwright-sim.exe as the test's own user and with a token that
// is not elevated.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/platform.hpp"
#include "sim/scenario_lines.hpp"
#include "stepping/elevation_check.hpp"
#include "support/readable_texts.hpp"
#include "support/settings_file.hpp"
#include "windows/windows_support.hpp"

namespace {

using platform::Elevation;

const char* name(Elevation elevation) {
    switch (elevation) {
        case Elevation::notElevated: return "not elevated";
        case Elevation::elevated: return "elevated";
        case Elevation::unknown: return "unknown";
    }
    return "?";
}

// Microseconds per call, over many.
template <typename Call>
double microsecondsPerCall(Call call) {
    constexpr int calls = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) call();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / calls;
}

// Wine runs every process with the full token of an administrator, and its desktop window, in the
// foreground while no window of a program is, belongs to Wine's explorer.exe, elevated as well.
TEST(WindowsElevation, TheSystemsAnswersAndWhatTheyCost) {
    const Elevation own = platform::ownElevation();
    const std::uintptr_t window = platform::foregroundWindow();
    const Elevation game = window != 0 ? platform::windowElevation(window) : Elevation::unknown;
    const double ownCost = microsecondsPerCall([] { platform::ownElevation(); });
    const double windowCost = microsecondsPerCall([] { platform::foregroundWindow(); });
    const double gameCost = microsecondsPerCall([window] { platform::windowElevation(window); });
    std::printf("this process %s; foreground window 0x%llx, its process %s\n", name(own),
                static_cast<unsigned long long>(window), name(game));
    std::printf("per call: ownElevation %.1f us, foregroundWindow %.1f us, windowElevation %.1f us\n", ownCost,
                windowCost, gameCost);
    ::testing::Test::RecordProperty("ownElevation_us", std::to_string(ownCost));
    ::testing::Test::RecordProperty("foregroundWindow_us", std::to_string(windowCost));
    ::testing::Test::RecordProperty("windowElevation_us", std::to_string(gameCost));
    EXPECT_NE(own, Elevation::unknown) << "a process can read its own token";
    EXPECT_EQ(platform::windowElevation(0), Elevation::unknown) << "no window, no process to tell";
    if (wintest::runsUnderWine()) {
        EXPECT_EQ(own, Elevation::elevated);
        EXPECT_NE(window, 0u);
        EXPECT_EQ(game, Elevation::elevated);
    }
    // The check asks at key-downs alone, once a window; even so, a look costs far less than a
    // report's 15 ms.
    EXPECT_LT(windowCost + gameCost, 1000.0);
}

// Whether the test itself sees the foreground window's process elevated, as the program will.
bool foregroundGameElevated() {
    const std::uintptr_t window = platform::foregroundWindow();
    return window != 0 && platform::windowElevation(window) == Elevation::elevated;
}

// Two lifts: the first presses W and runs the check, the second is told no more.
std::string walkScenario() {
    return sim::leftJoyCon() + "interval 5\n" + sim::switchOn() + "report count=3\n" + sim::lift() +
           "report count=3\nwait 300\nreport count=3\n" +  // W up
           sim::lift() + "report count=3\n" + sim::srHold();
}

struct CheckRun {
    testSupport::ProcessResult run;
    std::string log;
};

CheckRun runWalk(const char* directoryName, HANDLE token) {
    wintest::WorkDirectory directory(directoryName);
    testSupport::writeFile(directory.inRun("setting.cfg"), testSupport::SettingsFile{.prsKeyTime = 100, .debugLog = 1}.text());
    testSupport::writeFile(directory.root() / "walk.scenario", walkScenario());
    testSupport::ProcessRun launch = directory.runOf(STEPWRIGHT_SIM_EXE);
    launch.environment = {"STEPWRIGHT_SIM_SCENARIO=" + (directory.root() / "walk.scenario").string()};
    launch.platform.token = token;
    CheckRun result{testSupport::runProcess(launch), {}};
    result.log = testSupport::readExistingFile(directory.inRun("stepwright.log")).value_or("");
    return result;
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

const std::string told = "KEY DOWN\r\nGAME RUNS AS ADMINISTRATOR\r\n";

// As the test's own user: under Wine an administrator with its full token, whom every window takes
// keys from, so nothing is said.
TEST(WindowsElevation, ARunAsTheTestsUserSaysNothingWhenItIsElevated) {
    const CheckRun check = runWalk("elevation-own", nullptr);
    ASSERT_TRUE(check.run.ended()) << check.run.error;
    EXPECT_EQ(check.run.status, 0) << check.run.err;
    EXPECT_EQ(occurrences(check.log, "KEY DOWN\r\n"), 2) << check.log;
    if (platform::ownElevation() == Elevation::elevated) {
        EXPECT_EQ(occurrences(check.log, "GAME RUNS AS ADMINISTRATOR"), 0) << check.log;
        EXPECT_EQ(check.run.out.find("run Stepwright as administrator too"), std::string::npos) << check.run.out;
    }
}

// With the token that is not elevated (under Wine the full token's linked one), a foreground
// window of an elevated process (under Wine the desktop's) is told once: after the key-down, in the
// log and on the console, and not at the second lift.
TEST(WindowsElevation, ARunThatIsNotElevatedTellsAnElevatedGameOnce) {
    std::string why;
    const HANDLE token = wintest::limitedToken(why);
    ASSERT_NE(token, nullptr) << "no token that is not elevated: " << why;
    const CheckRun check = runWalk("elevation-limited", token);
    CloseHandle(token);
    ASSERT_TRUE(check.run.ended()) << check.run.error;
    EXPECT_EQ(check.run.status, 0) << check.run.err;
    EXPECT_EQ(occurrences(check.log, "KEY DOWN\r\n"), 2) << check.log;
    const int expected = foregroundGameElevated() ? 1 : 0;
    if (wintest::runsUnderWine()) {
        EXPECT_EQ(expected, 1) << "Wine's desktop window belongs to an elevated process";
    }
    EXPECT_EQ(occurrences(check.log, told), expected) << check.log;
    EXPECT_EQ(occurrences(check.log, "GAME RUNS AS ADMINISTRATOR"), expected) << check.log;
    // Standard output is a file here, which text mode gives CR LF line ends.
    std::string message = testSupport::toShiftJis(testSupport::readable::gameRunsElevated);
    message.insert(message.size() - 1, "\r");
    EXPECT_EQ(occurrences(check.run.out, message), expected) << check.run.out;
}

}  // namespace
