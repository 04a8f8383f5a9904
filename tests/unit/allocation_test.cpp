// Once the main loop has warmed up, handling a report takes nothing from the heap: reading it,
// recording it in the raw packet log, judging its battery level, the step detector, and the
// driver's carryOut of its actions (events on the console and in the log, key events, the lamp),
// at every debug setting; nor does a poll step that finds no standard report, with the release
// test that follows it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "counting_allocator.hpp"
#include "driver/carry_out.hpp"
#include "driver/collaborators.hpp"
#include "driver/driver.hpp"
#include "stepping/step_detector.hpp"
#include "support/settings_file.hpp"
#include "support/temporary_directory.hpp"
#include "walk_hid.hpp"

namespace {

constexpr std::uint32_t intervalMs = 15;
constexpr auto holdLength = static_cast<std::size_t>(holdReports);

ReportBuffer report(std::uint8_t buttons, std::int16_t swing, std::uint8_t id = standardReportId) {
    ReportBuffer buffer = encodeInputReport(buttons, swing);
    buffer[0] = id;
    return buffer;
}

// A lift at every `liftEvery`th report, and 1500 in the report after it: a swing of two reports, as
// the adaptive detector wants it (one report alone is a jolt, and it takes the lift at the second).
std::int16_t walkSwing(std::size_t n, std::size_t liftEvery) {
    if (n % liftEvery == 0) return 3000;
    return n % liftEvery == 1 ? 1500 : 0;
}

// A button held through 101 reports and let go; with `liftEvery`, walking all the while, so that the
// 101st report both lifts the leg and acts.
void hold(std::vector<ReportBuffer>& script, std::uint8_t button, std::size_t liftEvery = 0) {
    for (std::size_t n = 0; n < holdLength; ++n)
        script.push_back(report(button, liftEvery == 0 ? 0 : walkSwing(n, liftEvery)));
    script.push_back(report(0, 0));  // let go
}

// A lift every `liftEvery` reports, the leg down in between, now and then a report of another
// kind that the poll passes over, and now and then a stretch of simple reports only (id 0x3F),
// long enough for the key to come up between two standard reports.
void walk(std::vector<ReportBuffer>& script, std::size_t reports, std::size_t liftEvery) {
    for (std::size_t n = 0; n < reports; ++n) {
        if (n % 97 == 50) script.push_back(report(0, 0, 0x21));
        script.push_back(report(0, walkSwing(n, liftEvery)));
        if (n % 100 == 0)
            for (int i = 0; i < 4; ++i) script.push_back(report(0, 0, 0x3F));
    }
}

// Conversion on and a walk to warm up; then, measured, more walking, conversion off and on again
// (mode changes, lamp, a held key let up), and SR held to the end.
struct Script {
    std::vector<ReportBuffer> reports;
    std::size_t warmedUp = 0;  // reports handled before the measured part

    std::size_t standardReports() const {
        std::size_t count = 0;
        for (const ReportBuffer& buffer : reports) count += buffer[0] == standardReportId ? 1 : 0;
        return count;
    }
};

Script walkScript(std::size_t liftEvery) {
    Script script;
    hold(script.reports, buttonSl);
    walk(script.reports, 200, liftEvery);
    script.warmedUp = script.reports.size();
    walk(script.reports, 300, liftEvery);
    hold(script.reports, buttonSl, liftEvery);  // the key is down when conversion goes off
    hold(script.reports, buttonSl);
    walk(script.reports, 300, liftEvery);
    // Walking to the end, so that the key is down when SR stops the loop.
    for (std::size_t n = 0; n < holdLength; ++n) script.reports.push_back(report(buttonSr, walkSwing(n, liftEvery)));
    return script;
}

// A working directory of the test's own, for "setting.cfg" and "stepwright.log".
class ScratchDirectory {
public:
    ScratchDirectory() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(directory_.path()); }
    ~ScratchDirectory() { std::filesystem::current_path(previous_); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string read(const char* name) const { return directory_.read(name); }

private:
    testSupport::TemporaryDirectory directory_{"stepwright-allocation"};
    std::filesystem::path previous_;
};

// Standard output into a file while it lives; standard input at its end, so that the closing
// prompt of the debug display does not wait.
class ConsoleToFile {
public:
    explicit ConsoleToFile(const char* name) {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int file = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, STDOUT_FILENO);
        close(file);
        std::freopen("/dev/null", "r", stdin);
    }
    ~ConsoleToFile() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    ConsoleToFile(const ConsoleToFile&) = delete;
    ConsoleToFile& operator=(const ConsoleToFile&) = delete;

private:
    int saved_ = -1;
};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The allocations of each step of a cycle, over the measured reports.
struct StepAllocations {
    std::size_t read = 0;
    std::size_t betweenReports = 0;  // the release test of a step without a standard report
    std::size_t record = 0;
    std::size_t detect = 0;
    std::size_t carryOut = 0;
};

struct ActionsSeen {
    std::size_t keyPresses = 0;
    std::size_t keyReleases = 0;
    std::size_t lamps = 0;
    std::size_t modeChanges = 0;
    std::size_t releasesBetweenReports = 0;
    std::size_t runKeyPresses = 0;
    std::size_t runKeyReleases = 0;
    bool stopped = false;
};

// The actions of one report, tallied before the driver's own carryOut carries them out.
void tally(const StepActions& actions, ActionsSeen& seen) {
    for (const StepAction& action : actions) {
        switch (action.kind) {
            case StepActionKind::event: seen.modeChanges += action.event == DebugEvent::modeChange ? 1 : 0; break;
            case StepActionKind::keyPress: ++seen.keyPresses; break;
            case StepActionKind::keyRelease: ++seen.keyReleases; break;
            case StepActionKind::runKeyPress: ++seen.runKeyPresses; break;
            case StepActionKind::runKeyRelease: ++seen.runKeyReleases; break;
            case StepActionKind::lamp: ++seen.lamps; break;
            case StepActionKind::stop: break;
        }
    }
}

void add(StepAllocations& total, const StepAllocations& cycle) {
    total.read += cycle.read;
    total.betweenReports += cycle.betweenReports;
    total.record += cycle.record;
    total.detect += cycle.detect;
    total.carryOut += cycle.carryOut;
}

void add(ActionsSeen& total, const ActionsSeen& cycle) {
    total.keyPresses += cycle.keyPresses;
    total.keyReleases += cycle.keyReleases;
    total.lamps += cycle.lamps;
    total.modeChanges += cycle.modeChanges;
    total.releasesBetweenReports += cycle.releasesBetweenReports;
    total.runKeyPresses += cycle.runKeyPresses;
    total.runKeyReleases += cycle.runKeyReleases;
    total.stopped = cycle.stopped;
}

// One cycle of the main loop, as the driver runs it, with each step's allocations counted apart.
// The 1 ms sleep is left out: the reports are all waiting, and the clock is the walk's own, which
// moves on by a report's interval at every poll step that finds no standard report.
StepAllocations handleReport(StepDetector& detector, const Settings& settings, ClockSource clock,
                             std::uint32_t& now, ActionsSeen& seen) {
    StepAllocations cycle;
    std::size_t mark = counting::allocations();
    auto take = [&mark](std::size_t& step) {
        const std::size_t next = counting::allocations();
        step += next - mark;
        mark = next;
    };
    ReportPoll poll = readStandardReport(walkHid::handle());
    take(cycle.read);
    while (poll.outcome == PollOutcome::pending && walkHid::delivered() < walkHid::served()) {
        now += intervalMs;
        const StepActions released = detector.releaseIfExpired(settings, clock);
        take(cycle.betweenReports);
        tally(released, seen);
        mark = counting::allocations();
        carryOut(released, walkHid::handle(), settings);
        take(cycle.carryOut);
        seen.releasesBetweenReports += released.size() != 0 ? 1 : 0;
        poll = readStandardReport(walkHid::handle());
        take(cycle.read);
    }
    if (poll.outcome != PollOutcome::report) {
        ADD_FAILURE() << "the poll gave no report";
        seen.stopped = true;
        return cycle;
    }
    const InputReport* delivered = &poll.report;
    recordRawPacket(*delivered);
    take(cycle.record);
    const StepActions actions = detector.processReport(*delivered, settings, clock);
    take(cycle.detect);
    tally(actions, seen);
    mark = counting::allocations();
    seen.stopped = carryOut(actions, walkHid::handle(), settings);
    take(cycle.carryOut);
    return cycle;
}

struct PathCase {
    const char* name;
    Settings settings;
    std::size_t liftEvery = 10;  // reports from lift to lift
    std::size_t keyPresses = 50;  // at least, in the measured part
};

void PrintTo(const PathCase& pathCase, std::ostream* out) { *out << pathCase.name; }

class PerReportAllocations : public ::testing::TestWithParam<PathCase> {};

TEST_P(PerReportAllocations, noneOnceWarmedUp) {
    const Settings& settings = GetParam().settings;
    const Script script = walkScript(GetParam().liftEvery);
    ScratchDirectory scratch;
    walkHid::serve(script.reports);
    ASSERT_TRUE(prepareKeyRecord(settings));

    std::uint32_t now = 1;
    auto readClock = [&now] { return now; };
    const ClockSource clock(readClock);
    StepDetector detector;
    StepAllocations counted;
    ActionsSeen seen;
    {
        ConsoleToFile console("console.txt");
        openDebugLog(settings);
        while (!seen.stopped) {
            const bool measured = walkHid::delivered() >= script.warmedUp;
            now += intervalMs;
            ActionsSeen inCycle;
            const StepAllocations cycle = handleReport(detector, settings, clock, now, inCycle);
            if (measured) {
                add(counted, cycle);
                add(seen, inCycle);
            }
            seen.stopped = inCycle.stopped;
        }
        closeDebugLog();
    }

    EXPECT_EQ(counted.read, 0u) << "allocations in readStandardReport";
    EXPECT_EQ(counted.betweenReports, 0u) << "allocations in releaseIfExpired";
    EXPECT_EQ(counted.record, 0u) << "allocations in recordRawPacket";
    EXPECT_EQ(counted.detect, 0u) << "allocations in processReport";
    EXPECT_EQ(counted.carryOut, 0u)
        << "allocations in reportEvent, pressKey, releaseKey, pressRunKey, releaseRunKey or showLamp";

    // The measured part did all that a walk does.
    EXPECT_EQ(walkHid::delivered(), script.reports.size());
    EXPECT_GE(seen.keyPresses, GetParam().keyPresses);
    EXPECT_EQ(seen.keyReleases, seen.keyPresses);
    EXPECT_EQ(seen.modeChanges, 2u);
    EXPECT_EQ(seen.lamps, 2u);
    EXPECT_GE(seen.releasesBetweenReports, 1u);
    EXPECT_EQ(seen.runKeyReleases, seen.runKeyPresses);
    if (settings.runKeyTime > 0) {
        EXPECT_GE(seen.runKeyPresses, 25u);  // one at each stride, every third lift
    }
    const std::string log = scratch.read("stepwright.log");
    if (settings.debugLog == 2) {
        EXPECT_GE(occurrences(log, "\t\r\n"), script.reports.size() - script.warmedUp);
    }
    if (settings.debugLog == 1) {
        EXPECT_GE(occurrences(log, "KEY DOWN\r\n"), seen.keyPresses);
        EXPECT_GE(occurrences(log, "RUN KEY DOWN\r\n"), seen.runKeyPresses);
    }
    if (settings.debugDisplay == 1) {
        EXPECT_GE(occurrences(scratch.read("console.txt"), "DEBUG:KEY UP\n"), seen.keyReleases);
    }
}

// prsKeyTime 40 at 15 ms a report: every lift presses the key and the third report after it
// lets it up. The lifts come 150 ms apart, so every third begins a stride, 450 ms after the one
// before; with runKeyTime 600 such a stride presses the run key too, once two have come in a row.
const PathCase pathCases[] = {
    {"quiet", {0, 40, 2000, 0, 0}},
    {"display", {0, 40, 2000, 1, 0}},
    {"eventLog", {0, 40, 2000, 0, 1}},
    {"eventLogAndDisplayUpArrow", {1, 40, 2000, 1, 1}},
    {"rawLog", {0, 40, 2000, 0, 2}},
    {"rawLogAndDisplay", {0, 40, 2000, 1, 2}},
    {"runKeyWithEventLogAndDisplay", {0, 40, 2000, 1, 1, 600}},
    // The adaptive detector takes lifts closer than a stride for one swing. At 97 reports apart each
    // lift recurs at a stride's distance and presses the key, which prsKeyTime lets up between
    // them; the swing from report 97 lifts at 98, ends at 99, and the key comes up in the stretch
    // after report 100 without standard reports.
    {"adaptiveWithEventLogAndDisplay", {.prsKeyTime = 40, .legUpThreshold = 2000, .debugDisplay = 1, .debugLog = 1,
                                        .adaptiveDetection = 1}, 97, 8},
};

INSTANTIATE_TEST_SUITE_P(DebugSettings, PerReportAllocations, ::testing::ValuesIn(pathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// The whole program in this process, over the fake controller: from the read of the first
// measured report to the lamp command after the loop, the driver's own loop included.
struct LoopMarks {
    std::size_t warmedUpAt = 0;  // reports handled before the measured part
    std::size_t reports = 0;
    std::optional<std::size_t> atWarmedUp;
    std::optional<std::size_t> afterLoop;
};

LoopMarks loopMarks;

void markLoop(walkHid::Call call) {
    const std::size_t delivered = walkHid::delivered();
    if (call == walkHid::Call::read && delivered == loopMarks.warmedUpAt && !loopMarks.atWarmedUp)
        loopMarks.atWarmedUp = counting::allocations();
    // The lamp put out after the loop: every report has been handled.
    if (call == walkHid::Call::write && delivered == loopMarks.reports && !loopMarks.afterLoop)
        loopMarks.afterLoop = counting::allocations();
}

// The battery comes down to low during the warm-up, whose warning is due then; from there on it
// stays low, on and off the charger, so that each measured report is judged and none is due.
void runDownBattery(Script& script) {
    for (std::size_t i = 0; i < script.reports.size(); ++i) {
        const bool charging = i >= script.warmedUp && (i - script.warmedUp) / 50 % 2 == 1;
        script.reports[i][2] = i < script.warmedUp / 2 ? 0x8e : charging ? 0x5e : 0x4e;
    }
}

// With gamepadMode 1 the stick follows the detector at every report and poll step, and moves
// with every lift and release: its path as free of the heap as the keys'.
void expectNoAllocationsInTheLoop(std::optional<int> gamepadMode) {
    // At 1 ms and a little more a cycle, a prsKeyTime of 5 lets the key up well before the next lift.
    Script script = walkScript(20);
    runDownBattery(script);
    ScratchDirectory scratch;
    {
        testSupport::SettingsFile settings{.prsKeyTime = 5, .debugDisplay = 1, .debugLog = 2};
        settings.gamepadMode = gamepadMode;
        std::ofstream settingsFile("setting.cfg", std::ios::binary);
        settingsFile << settings.text();
    }
    walkHid::serve(script.reports);
    loopMarks = LoopMarks{script.warmedUp, script.reports.size(), {}, {}};
    walkHid::setCallHook(&markLoop);
    int status = -1;
    {
        ConsoleToFile console("console.txt");
        status = runStepwright();
    }
    walkHid::setCallHook(nullptr);

    EXPECT_EQ(status, 0);
    ASSERT_TRUE(loopMarks.atWarmedUp.has_value());
    ASSERT_TRUE(loopMarks.afterLoop.has_value()) << "no lamp command after the loop";
    EXPECT_EQ(*loopMarks.afterLoop - *loopMarks.atWarmedUp, 0u) << "allocations in the measured cycles of the loop";

    const std::string console = scratch.read("console.txt");
    EXPECT_GE(occurrences(console, "DEBUG:KEY DOWN\n"), 30u);
    // The edges of the walk lay in the measured part: a held key let up after conversion went off,
    // and before the end.
    EXPECT_NE(console.find("DEBUG:KEY DOWN\nDEBUG:MODE CHANGE(0)\nDEBUG:KEY UP\n"), std::string::npos);
    EXPECT_NE(console.find("DEBUG:KEY DOWN\nDEBUG:KEY UP\nDEBUG:PROGRAM END"), std::string::npos);
    EXPECT_EQ(occurrences(scratch.read("stepwright.log"), "\t\r\n"), script.standardReports());
    EXPECT_EQ(occurrences(console, "DEBUG:BATTERY LOW\n"), 1u);
    EXPECT_EQ(console.find("DEBUG:BATTERY CRITICAL"), std::string::npos);
}

TEST(LoopAllocations, noneFromTheWarmedUpLoopToItsEnd) { expectNoAllocationsInTheLoop(std::nullopt); }

TEST(LoopAllocations, noneWithTheGamepad) { expectNoAllocationsInTheLoop(1); }

}  // namespace
