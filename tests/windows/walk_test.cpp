// stepwright-sim.exe walking on the Windows desktop: the simulated controller in place of the
// Joy-Con, the desktop's own keyboard calls, recorded in the trace.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/scenario_lines.hpp"
#include "sim/trace_reader.hpp"
#include "support/output_reports.hpp"
#include "support/readable_texts.hpp"
#include "support/rumble_reports.hpp"
#include "support/settings_file.hpp"
#include "windows/windows_support.hpp"

namespace {

using namespace std::chrono_literals;
using testSupport::ProcessResult;
using testSupport::SettingsFile;
using wintest::WorkDirectory;

using sim::TraceLine;

std::vector<TraceLine> readTrace(const std::filesystem::path& path) { return sim::readTrace(path).lines; }

// The index of the first line at or after `from` that starts with `prefix`; -1 when none does.
int findLine(const std::vector<TraceLine>& trace, const std::string& prefix, int from = 0) {
    for (int i = from; i < static_cast<int>(trace.size()); ++i)
        if (trace[static_cast<std::size_t>(i)].text.starts_with(prefix)) return i;
    return -1;
}

int countLines(const std::vector<TraceLine>& trace, const std::string& prefix) {
    int count = 0;
    for (const TraceLine& line : trace) count += line.text.starts_with(prefix) ? 1 : 0;
    return count;
}

std::string hex(unsigned int value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}


// A run of stepwright-sim in its own directory, with its settings and scenario.
struct SimRun {
    explicit SimRun(const char* name, const std::string& settings, const std::string& scenario) : directory(name) {
        testSupport::writeFile(directory.inRun("setting.cfg"), settings);
        testSupport::writeFile(directory.root() / "walk.scenario", scenario);
    }
    std::filesystem::path trace() const { return directory.root() / "trace"; }
    std::vector<std::string> environment() const {
        return {"STEPWRIGHT_SIM_SCENARIO=" + (directory.root() / "walk.scenario").string(),
                "STEPWRIGHT_SIM_TRACE=" + trace().string()};
    }
    // Run to its end.
    ProcessResult run() const {
        testSupport::ProcessRun run = directory.runOf(STEPWRIGHT_SIM_EXE);
        run.environment = environment();
        return testSupport::runProcess(run);
    }
    // Started, for a test that acts while it runs.
    bool start(testSupport::ChildProcess& process) const {
        testSupport::ProcessStart start = directory.startOf(STEPWRIGHT_SIM_EXE);
        start.environment = environment();
        return process.start(start);
    }

    WorkDirectory directory;
};

class WindowsWalk : public ::testing::Test {
protected:
    void SetUp() override { wintest::letStepKeysUp(); }
    void TearDown() override { wintest::letStepKeysUp(); }
};

struct StepKey {
    int upArrowMode;
    unsigned int virtualKey;
    unsigned int downFlags;
    unsigned int upFlags;
    const char* stateName;  // as the keystate lines name it
};

// SL held through 101 reports switches conversion on; one lift presses the step key, which
// comes up more than prsKeyTime (200 ms) later, while the controller is silent; SR held ends the
// run.
TEST_F(WindowsWalk, StepKeyGoesDownAtTheLiftAndUpAfterTheHoldTime) {
    const StepKey keys[] = {{0, 0x57, 0x0, 0x2, "W"}, {1, VK_UP, 0x1, 0x3, "UP"}};
    for (const StepKey& key : keys) {
        SCOPED_TRACE(key.stateName);
        const int prsKeyTime = 200;
        SimRun sim("walk", SettingsFile{.upArrowMode = key.upArrowMode, .prsKeyTime = prsKeyTime}.text(),
                   sim::leftJoyCon() +
                       "interval 5\n" +
                       sim::switchOn() +  // SL held: conversion on
                       "report count=3\n" +
                       sim::lift() +  // the lift
                       "report count=3\n"
                       "wait 400\n"
                       "report count=3\n" +  // more than prsKeyTime after the lift
                       sim::srHold());  // SR held: the end
        const ProcessResult run = sim.run();
        ASSERT_TRUE(run.ended()) << run.error;
        EXPECT_EQ(run.status, 0) << run.err;

        const std::vector<TraceLine> trace = readTrace(sim.trace());
        ASSERT_EQ(countLines(trace, "sendinput "), 2);
        const unsigned int scan = MapVirtualKeyW(key.virtualKey, MAPVK_VK_TO_VSC);  // this desktop's layout
        int at = 0;
        std::vector<int> sent;
        for (unsigned int flags : {key.downFlags, key.upFlags}) {
            const int mapvk = findLine(trace, "mapvk " + hex(key.virtualKey) + " 0x0 " + hex(scan), at);
            ASSERT_GE(mapvk, 0) << "the scan code that Windows gives, " << hex(scan);
            const int extra = findLine(trace, "extrainfo ", mapvk);
            const int send = findLine(trace, "sendinput ", extra);
            ASSERT_GE(extra, 0);
            ASSERT_GE(send, 0);
            const std::string extraValue = trace[static_cast<std::size_t>(extra)].text.substr(10);
            EXPECT_EQ(trace[static_cast<std::size_t>(send)].text,
                      "sendinput 1 " + std::to_string(sizeof(INPUT)) + " type=1 vk=" + hex(key.virtualKey) +
                          " scan=" + hex(scan) + " flags=" + hex(flags) + " time=0 extra=" + extraValue);
            sent.push_back(send);
            at = send + 1;
        }

        const std::string down = std::string("keystate ") + key.stateName + " down";
        const std::string up = std::string("keystate ") + key.stateName + " up";
        const int downAt = findLine(trace, down);
        const int upAt = findLine(trace, up);
        ASSERT_GE(downAt, 0) << "the desktop never saw the key down";
        ASSERT_GE(upAt, 0) << "the desktop never saw the key up";
        EXPECT_EQ(countLines(trace, "keystate "), 2) << "no other key changes";
        EXPECT_GT(downAt, sent[0]);
        EXPECT_LT(downAt, sent[1]);
        EXPECT_GT(upAt, sent[1]);
        const auto time = [&trace](int index) { return trace[static_cast<std::size_t>(index)].t; };
        EXPECT_LE(time(downAt) - time(sent[0]), 50) << "down at the lift";
        // Timed by the key events themselves: the key state is seen only at the next HIDAPI call.
        // The program's clock is timeGetTime, which under Wine follows the tick count that the
        // wine server updates in steps of about 16 ms and that lags behind on a loaded machine (22 ms
        // seen); on Windows it has 1 ms steps under timeBeginPeriod(1). The trace's clock is the
        // performance counter.
        EXPECT_GE(time(sent[1]) - time(sent[0]), prsKeyTime - 50) << "up after the hold time";
        EXPECT_LT(time(sent[1]) - time(sent[0]), 400) << "up on time, not at the next report";
        EXPECT_FALSE(wintest::keyIsDown(static_cast<int>(key.virtualKey)));
    }
}

// gamepadMode 1 has no virtual gamepad on Windows: the program says so once, in both languages,
// and walks with the keys as without it.
TEST_F(WindowsWalk, GamepadModeSaysSoOnceAndWalksWithTheKeys) {
    SettingsFile settings{.prsKeyTime = 200};
    settings.gamepadMode = 1;
    SimRun sim("gamepad", settings.text(),
               sim::leftJoyCon() + "interval 5\n" + sim::switchOn() + "report count=3\n" + sim::lift() +
                   "report count=3\nwait 400\nreport count=3\n" + sim::srHold());
    const ProcessResult run = sim.run();
    ASSERT_TRUE(run.ended()) << run.error;
    EXPECT_EQ(run.status, 0) << run.err;
    std::string notice = testSupport::toShiftJis(testSupport::readable::noGamepadOnWindows);
    for (std::size_t at = notice.find('\n'); at != std::string::npos; at = notice.find('\n', at + 2)) notice.insert(at, "\r");
    const std::size_t first = run.out.find(notice);
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(notice, first + 1), std::string::npos) << "said twice";
    const std::vector<TraceLine> trace = readTrace(sim.trace());
    EXPECT_EQ(countLines(trace, "sendinput "), 2);
    EXPECT_EQ(countLines(trace, "gamepad "), 0);
}

// Jogging: Left Shift, the run key, goes down at the lift that ends the second stride in a row
// within runKeyTime (750 ms), comes up once 750 ms have passed since the last stride began while W
// stays down, and, with SR held while jogging, comes up before W. The desktop's own key state of
// Left Shift follows.
TEST_F(WindowsWalk, RunKeyFollowsThePaceOnTheDesktop) {
    SimRun sim("jog",
               SettingsFile{.prsKeyTime = 3000, .runKeyTime = 750}.text(),
               sim::leftJoyCon() +
                   "interval 5\n" +
                   sim::switchOn() +  // SL held: conversion on
                   "report count=3\n" +
                   sim::lift() +  // the first lift: W down
                   "report count=3\n"
                   "wait 500\n" +
                   sim::lift() +  // about 520 ms later: one quick stride
                   "report count=3\n"
                   "wait 500\n" +
                   sim::lift() +  // the second in a row: Left Shift down
                   "report count=3\n"
                   "wait 1200\n" +  // Left Shift up 750 ms after the lift, between reports
                   sim::lift() +  // too late for the run key
                   "report count=3\n"
                   "wait 500\n"
                   "report buttons=0x10 swing=3000\n"  // SR held while jogging: one quick stride
                   "report buttons=0x10 count=3\n"
                   "wait 500\n"
                   "report buttons=0x10 swing=3000\n"  // the second: Left Shift down
                   "report buttons=0x10 count=96\n");  // the 101st: Left Shift up, then W up
    const ProcessResult run = sim.run();
    ASSERT_TRUE(run.ended()) << run.error;
    EXPECT_EQ(run.status, 0) << run.err;

    const std::vector<TraceLine> trace = readTrace(sim.trace());
    const unsigned int shiftScan = MapVirtualKeyW(VK_LSHIFT, MAPVK_VK_TO_VSC);  // this desktop's layout
    std::vector<std::string> sent;
    for (const TraceLine& line : trace) {
        if (!line.text.starts_with("sendinput ")) continue;
        const std::string vk = line.named("vk");
        if (vk == "0xa0") {
            EXPECT_EQ(line.named("scan"), hex(shiftScan)) << line.text;
        }
        sent.push_back((vk == "0x57" ? "W" : vk == "0xa0" ? "SHIFT" : vk) + " " + line.named("flags"));
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"W 0x0", "SHIFT 0x0", "SHIFT 0x2", "SHIFT 0x0", "SHIFT 0x2", "W 0x2"}));

    // The desktop saw Left Shift go down and up twice: the first time between reports, 750 ms
    // after the lift.
    EXPECT_EQ(countLines(trace, "keystate SHIFT down"), 2);
    EXPECT_EQ(countLines(trace, "keystate SHIFT up"), 2);
    const int firstShiftUp = findLine(trace, "keystate SHIFT up");
    ASSERT_GE(firstShiftUp, 0);
    EXPECT_LT(firstShiftUp, findLine(trace, "keystate W up"));
    const int shiftDown = findLine(trace, "sendinput 1 " + std::to_string(sizeof(INPUT)) + " type=1 vk=0xa0");
    const int shiftUp = findLine(trace, "sendinput ", shiftDown + 1);
    ASSERT_GE(shiftUp, 0);
    const auto time = [&trace](int index) { return trace[static_cast<std::size_t>(index)].t; };
    EXPECT_GE(time(shiftUp) - time(shiftDown), 750 - 50) << "up after runKeyTime";  // Wine's coarse clock, as above
    EXPECT_LT(time(shiftUp) - time(shiftDown), 1000) << "up on time, not at the next report";
    EXPECT_FALSE(wintest::keyIsDown(VK_LSHIFT));
    EXPECT_FALSE(wintest::keyIsDown('W'));
}

// The kind of event that a scanCodeMode sends for one key: no virtual key, the scan code that
// the layout (mode 1, asked of this desktop) or the key's place (mode 2) gives, the scan-code flag
// and the arrow's extended flag.
struct ScanCodeEvent {
    unsigned int scan;
    unsigned int flags;  // of the key-down; the key-up adds KEYEVENTF_KEYUP
};

ScanCodeEvent scanCodeEvent(int scanCodeMode, unsigned int virtualKey) {
    const unsigned int place = virtualKey == 'W' ? 0x11 : virtualKey == VK_UP ? 0x48 : 0x2a;
    const unsigned int scan = scanCodeMode == 1 ? MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC) : place;
    return {scan, KEYEVENTF_SCANCODE | (virtualKey == VK_UP ? KEYEVENTF_EXTENDEDKEY : 0u)};
}

std::string sentEvent(const TraceLine& line) {
    return "vk=" + line.named("vk") + " scan=" + line.named("scan") + " flags=" + line.named("flags");
}

std::string expectedEvent(const ScanCodeEvent& event, bool keyUp) {
    return "vk=0x0 scan=" + hex(event.scan) + " flags=" + hex(event.flags | (keyUp ? KEYEVENTF_KEYUP : 0u));
}

// With scanCodeMode 1 and 2 the events carry the scan code alone, and on Windows the desktop still
// sees the step key and Left Shift go down and up, as GetAsyncKeyState reads them by virtual key:
// a lift presses the step key, the second of two quick strides Left Shift, which comes up with
// runKeyTime (750 ms), and the step key with prsKeyTime (1500 ms).
TEST_F(WindowsWalk, ScanCodeModesPressTheKeysOnTheDesktop) {
    const StepKey keys[] = {{0, 'W', 0, 0, "W"}, {1, VK_UP, 0, 0, "UP"}};
    for (int scanCodeMode : {1, 2}) {
        for (const StepKey& key : keys) {
            SCOPED_TRACE("scanCodeMode " + std::to_string(scanCodeMode) + ", " + key.stateName);
            wintest::letStepKeysUp();
            SimRun sim("scan-codes",
                       SettingsFile{.upArrowMode = key.upArrowMode, .prsKeyTime = 1500, .runKeyTime = 750,
                                    .scanCodeMode = scanCodeMode}
                           .text(),
                       sim::leftJoyCon() +
                           "interval 5\n" +
                           sim::switchOn() +  // SL held: conversion on
                           "report count=3\n" +
                           sim::lift() +  // the step key down
                           "report count=3\n"
                           "wait 500\n" +
                           sim::lift() +  // one quick stride
                           "report count=3\n"
                           "wait 500\n" +
                           sim::lift() +  // the second in a row: Left Shift down
                           "report count=3\n"
                           "wait 2000\n"  // Left Shift up, then the step key
                           "report count=3\n" +
                           sim::srHold());  // SR held: the end
            const ProcessResult run = sim.run();
            ASSERT_TRUE(run.ended()) << run.error;
            EXPECT_EQ(run.status, 0) << run.err;

            const std::vector<TraceLine> trace = readTrace(sim.trace());
            const ScanCodeEvent step = scanCodeEvent(scanCodeMode, key.virtualKey);
            const ScanCodeEvent shift = scanCodeEvent(scanCodeMode, VK_LSHIFT);
            std::vector<std::string> sent;
            for (const TraceLine& line : trace)
                if (line.text.starts_with("sendinput ")) sent.push_back(sentEvent(line));
            EXPECT_EQ(sent, (std::vector<std::string>{expectedEvent(step, false), expectedEvent(shift, false),
                                                      expectedEvent(shift, true), expectedEvent(step, true)}));
            std::vector<std::string> states;
            for (const TraceLine& line : trace)
                if (line.text.starts_with("keystate ")) states.push_back(line.text.substr(9));
            const std::string name = key.stateName;
            if (wintest::runsUnderWine()) {
                // Wine 8 takes the events (a low-level keyboard hook sees them, virtual key 0 and
                // the scan code) but keeps its key state by virtual key and maps no scan code to
                // one: the desktop's key state does not change. Windows maps the scan code.
                EXPECT_EQ(states, std::vector<std::string>{}) << "Wine now maps scan codes: expect Windows' answer";
            } else {
                EXPECT_EQ(states, (std::vector<std::string>{name + " down", "SHIFT down", "SHIFT up", name + " up"}))
                    << "the desktop's key state, by virtual key";
            }
            EXPECT_FALSE(wintest::keyIsDown(static_cast<int>(key.virtualKey)));
            EXPECT_FALSE(wintest::keyIsDown(VK_LSHIFT));
        }
    }
}

BOOL WINAPI ignoreConsoleEvents(DWORD) { return TRUE; }

bool waitForTraceLine(const std::filesystem::path& trace, const std::string& prefix, DWORD milliseconds) {
    for (DWORD waited = 0; waited < milliseconds; waited += 20) {
        if (findLine(readTrace(trace), prefix) >= 0) return true;
        Sleep(20);
    }
    return false;
}

// The key state of another process's input may lag a little behind (Wine caches it briefly).
bool waitForKeyUp(int virtualKey, DWORD milliseconds) {
    for (DWORD waited = 0; waited < milliseconds; waited += 60) {
        if (!wintest::keyIsDown(virtualKey)) return true;
        Sleep(60);
    }
    return false;
}

// Ctrl+C while W is down: the console handler lets W up at once, and the program ends the run
// as SR does (W up, the lamp out, the log complete and closed), then ends with Ctrl+C's status.
// (Wine 8 delivers Ctrl+C to the processes of a console, but cannot generate Ctrl+Break, and a
// console on a terminal has no window to close.)
TEST_F(WindowsWalk, CtrlCWhileWIsDownLeavesWUpAndACompleteLog) {
    ASSERT_NE(GetConsoleOutputCP(), 0u) << "the test needs a console (under Wine: wine_run gives one)";
    SetConsoleCtrlHandler(ignoreConsoleEvents, TRUE);  // Ctrl+C reaches every process of the console
    SimRun sim("ctrl-c",
               SettingsFile{.prsKeyTime = 60000, .debugLog = 1}.text(),
               sim::leftJoyCon() + sim::switchOn() + "report count=3\n" + sim::lift());
    testSupport::ChildProcess process;
    ASSERT_TRUE(sim.start(process)) << process.error();
    ASSERT_TRUE(waitForTraceLine(sim.trace(), "keystate W down", 20000)) << process.output() << process.errors();
    ASSERT_TRUE(wintest::keyIsDown('W'));

    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << GetLastError();
    ASSERT_TRUE(process.waitForExit(10s)) << "the program did not end";
    EXPECT_EQ(static_cast<DWORD>(process.status()), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_TRUE(waitForKeyUp('W', 1000)) << "W left down";

    const std::string log = testSupport::readExistingFile(sim.directory.inRun("stepwright.log")).value_or("");
    EXPECT_TRUE(log.ends_with("MODE CHANGE(1)\r\nLEG UP\r\nKEY DOWN\r\nKEY UP\r\nPROGRAM END")) << log;
    const std::vector<TraceLine> writes = sim::readTrace(sim.trace()).ofKind("write");
    ASSERT_EQ(writes.size(), 5u) << "the lamp left lit";
    EXPECT_EQ(writes[4].bytes(1), testSupport::subcommandReport(4, 0x30, 0x00));
}

// rumble 1 on Windows' clock and sleep: one short pulse at conversion on, two at off, one long at
// SR's end, each buzz's data again about every 50 ms and two neutral frames after it, never two
// output reports within 25 ms (24 in the trace's whole milliseconds).
TEST_F(WindowsWalk, RumblePulsesKeepTheirRhythmAndSpacing) {
    SimRun sim("rumble", SettingsFile{.rumble = 1}.text(),
               sim::leftJoyCon() + sim::switchOn() + "report count=40\n" + sim::switchOn() + "report count=40\n" +
                   sim::srHold());
    const ProcessResult run = sim.run();
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<testSupport::TimedWrite> writes;
    for (const TraceLine& line : sim::readTrace(sim.trace()).ofKind("write")) writes.push_back({line.t, line.bytes(1)});
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(writes[3].bytes, testSupport::subcommandReport(3, 0x48, 0x01));
    for (std::size_t i = 1; i < writes.size(); ++i) EXPECT_GE(writes[i].at - writes[i - 1].at, 24) << i;
    EXPECT_EQ(testSupport::rhythmsOf(writes), (std::vector<std::string>{"S", "SS", "L"}));
    for (const testSupport::PulseHeard& pulse : testSupport::pulsesOf(writes)) {
        for (const testSupport::Buzz& buzz : pulse) {
            for (std::size_t i = 1; i < buzz.frames.size(); ++i) {
                EXPECT_GE(buzz.frames[i] - buzz.frames[i - 1], 49);
                EXPECT_LT(buzz.frames[i] - buzz.frames[i - 1], 80);
            }
            EXPECT_EQ(buzz.neutrals.size(), 2u);
        }
    }
}

// Ctrl+C while jogging: Left Shift and W both come up, Left Shift first, and the log says so.
TEST_F(WindowsWalk, CtrlCWhileJoggingLeavesShiftAndWUp) {
    ASSERT_NE(GetConsoleOutputCP(), 0u) << "the test needs a console (under Wine: wine_run gives one)";
    SetConsoleCtrlHandler(ignoreConsoleEvents, TRUE);
    SimRun sim("ctrl-c-jog",
               SettingsFile{.prsKeyTime = 60000, .debugLog = 1, .runKeyTime = 60000}.text(),
               sim::leftJoyCon() +
                   sim::switchOn() + "report count=3\n" + sim::lift() + "report count=3\n" + "wait 500\n" +
                   sim::lift() + "report count=3\n" + "wait 500\n" + sim::lift());
    testSupport::ChildProcess process;
    ASSERT_TRUE(sim.start(process)) << process.error();
    ASSERT_TRUE(waitForTraceLine(sim.trace(), "keystate SHIFT down", 20000)) << process.output() << process.errors();
    ASSERT_TRUE(wintest::keyIsDown(VK_LSHIFT));

    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << GetLastError();
    ASSERT_TRUE(process.waitForExit(10s)) << "the program did not end";
    EXPECT_EQ(static_cast<DWORD>(process.status()), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_TRUE(waitForKeyUp(VK_LSHIFT, 1000)) << "Left Shift left down";
    EXPECT_TRUE(waitForKeyUp('W', 1000)) << "W left down";
    const std::string log = testSupport::readExistingFile(sim.directory.inRun("stepwright.log")).value_or("");
    EXPECT_TRUE(log.ends_with("LEG UP\r\nRUN KEY DOWN\r\nRUN KEY UP\r\nKEY UP\r\nPROGRAM END")) << log;
}

// Ctrl+C while jogging with the scan codes alone: the console handler's key-ups are the same kind
// of event as the key-downs they undo (the scan code, its extended flag, KEYEVENTF_SCANCODE), Left
// Shift first, and the desktop sees both keys up.
TEST_F(WindowsWalk, CtrlCInAScanCodeModeLetsTheKeysUpByTheirScanCodes) {
    ASSERT_NE(GetConsoleOutputCP(), 0u) << "the test needs a console (under Wine: wine_run gives one)";
    SetConsoleCtrlHandler(ignoreConsoleEvents, TRUE);
    const StepKey keys[] = {{0, 'W', 0, 0, "W"}, {1, VK_UP, 0, 0, "UP"}};
    for (int scanCodeMode : {1, 2}) {
        const StepKey& key = keys[scanCodeMode - 1];
        SCOPED_TRACE("scanCodeMode " + std::to_string(scanCodeMode) + ", " + key.stateName);
        wintest::letStepKeysUp();
        SimRun sim("ctrl-c-scan-codes",
                   SettingsFile{.upArrowMode = key.upArrowMode, .prsKeyTime = 60000, .runKeyTime = 60000,
                                .scanCodeMode = scanCodeMode}
                       .text(),
                   sim::leftJoyCon() + sim::switchOn() + "report count=3\n" + sim::lift() + "report count=3\n" +
                       "wait 500\n" + sim::lift() + "report count=3\n" + "wait 500\n" + sim::lift());
        testSupport::ChildProcess process;
        ASSERT_TRUE(sim.start(process)) << process.error();
        // Left Shift's key-down, then the next HIDAPI call: the key state as seen after it.
        const ScanCodeEvent shiftDown = scanCodeEvent(scanCodeMode, VK_LSHIFT);
        const std::string shiftSent = "sendinput 1 " + std::to_string(sizeof(INPUT)) + " type=1 vk=0x0 scan=" +
                                      hex(shiftDown.scan) + " flags=" + hex(shiftDown.flags);
        ASSERT_TRUE(waitForTraceLine(sim.trace(), shiftSent, 20000)) << process.output() << process.errors();
        Sleep(100);

        ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << GetLastError();
        ASSERT_TRUE(process.waitForExit(10s)) << "the program did not end";
        EXPECT_EQ(static_cast<DWORD>(process.status()), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
        EXPECT_TRUE(waitForKeyUp(VK_LSHIFT, 1000)) << "Left Shift left down";
        EXPECT_TRUE(waitForKeyUp(static_cast<int>(key.virtualKey), 1000)) << "the step key left down";

        const std::vector<TraceLine> trace = readTrace(sim.trace());
        std::vector<std::string> sent;
        for (const TraceLine& line : trace)
            if (line.text.starts_with("sendinput ")) sent.push_back(sentEvent(line));
        const ScanCodeEvent step = scanCodeEvent(scanCodeMode, key.virtualKey);
        const ScanCodeEvent shift = scanCodeEvent(scanCodeMode, VK_LSHIFT);
        // The handler's two key-ups, then the clean end's own, which the driver sends as ever.
        EXPECT_EQ(sent, (std::vector<std::string>{expectedEvent(step, false), expectedEvent(shift, false),
                                                  expectedEvent(shift, true), expectedEvent(step, true),
                                                  expectedEvent(shift, true), expectedEvent(step, true)}));
    }
}

// With autoReconnect the controller goes away while W is down and comes back: the desktop sees W
// up at the loss and down again at the first lift after the reconnect, and SR ends the run.
TEST_F(WindowsWalk, AReconnectLetsWUpAtTheLossAndTheNextLiftPressesItAgain) {
    SimRun sim("reconnect", SettingsFile{.prsKeyTime = 60000, .autoReconnect = 1}.text(),
               sim::leftJoyCon() +
                   "interval 5\n" +
                   sim::switchOn() +  // SL held: conversion on
                   "report count=3\n" +
                   sim::lift() +  // the lift: W down
                   "report count=3\n"
                   "disconnect\n"
                   "reappear 1500\n"
                   "report count=20\n" +
                   sim::lift() +  // the first lift after the reconnect
                   "report count=3\n" +
                   sim::srHold());  // SR held: the end
    const ProcessResult run = sim.run();
    ASSERT_TRUE(run.ended()) << run.error;
    EXPECT_EQ(run.status, 0) << run.err;

    const std::vector<TraceLine> trace = readTrace(sim.trace());
    const int lost = findLine(trace, "lost");
    const int reopened = findLine(trace, "open 0x057e 0x2006 ok", findLine(trace, "close"));
    ASSERT_GE(lost, 0);
    ASSERT_GT(reopened, lost);
    EXPECT_EQ(countLines(trace, "sendinput "), 4);
    const int firstDown = findLine(trace, "keystate W down");
    const int firstUp = findLine(trace, "keystate W up");
    const int secondDown = findLine(trace, "keystate W down", reopened);
    const int secondUp = findLine(trace, "keystate W up", secondDown);
    ASSERT_GE(firstDown, 0) << "the desktop never saw W down";
    EXPECT_LT(firstDown, lost);
    EXPECT_GT(firstUp, lost) << "W up at the loss";
    EXPECT_LT(firstUp, reopened);
    ASSERT_GT(secondDown, reopened) << "W down again after the reconnect";
    EXPECT_GT(secondUp, secondDown);
    EXPECT_EQ(countLines(trace, "keystate "), 4) << "no other key changes";
    EXPECT_GE(trace[static_cast<std::size_t>(reopened)].t - trace[static_cast<std::size_t>(lost)].t, 1000);
    EXPECT_FALSE(wintest::keyIsDown('W'));
}

// Both Joy-Cons (joyConMode 2), each on its own simulated timeline: SL held on the left one
// switches conversion on and both lamps show it, a lift of the left leg while the right thigh
// swings back presses W, and one of the right leg (its raw swing negative, worn as the README
// shows) while the left thigh swings back presses it again after it came up; SR held on the
// right one ends the run with both lamps put out. The desktop sees W go down and up twice.
TEST_F(WindowsWalk, BothJoyConsWalkOnEitherLegAndEitherEndsTheRun) {
    SettingsFile settings{.prsKeyTime = 200};
    settings.joyConMode = 2;
    SimRun sim("both", settings.text(),
               sim::leftJoyCon() + sim::rightJoyCon() +
                   "interval 5\n" +
                   sim::switchOn() +  // SL held on the left: conversion on
                   "report count=60\n"                // the right thigh's swing back is followed from here
                   "report swing=3000 count=4\n"     // the left leg's lift: W down
                   "report swing=-2000 count=600\n" +  // the left thigh swinging back to the end
                   sim::rightTimeline() +
                   "interval 5\n"
                   "report swing=2000 count=300\n"  // the right thigh swinging back for 1.5 s
                   "report swing=-3000 count=4\n"   // the right leg's lift, long after W came up
                   "report count=80\n" +
                   sim::rightSrHold());  // SR held on the right: the end
    const ProcessResult run = sim.run();
    ASSERT_TRUE(run.ended()) << run.error;
    EXPECT_EQ(run.status, 0) << run.err;

    const sim::Trace trace = sim::readTrace(sim.trace());
    const auto writesOf = [&trace](std::uint16_t device) {
        std::vector<std::vector<std::uint8_t>> bytes;
        for (const TraceLine& line : trace.ofDevice(device).ofKind("write")) bytes.push_back(line.bytes(1));
        return bytes;
    };
    using testSupport::subcommandReport;
    EXPECT_EQ(writesOf(0), (std::vector<std::vector<std::uint8_t>>{
                               subcommandReport(0, 0x40, 0x01), subcommandReport(1, 0x03, 0x30),
                               subcommandReport(2, 0x30, 0x00), subcommandReport(6, 0x30, 0x01),
                               subcommandReport(8, 0x30, 0x00)}));
    EXPECT_EQ(writesOf(0x2007), (std::vector<std::vector<std::uint8_t>>{
                                    subcommandReport(3, 0x40, 0x01), subcommandReport(4, 0x03, 0x30),
                                    subcommandReport(5, 0x30, 0x00), subcommandReport(7, 0x30, 0x01),
                                    subcommandReport(9, 0x30, 0x00)}));

    std::vector<std::string> states;
    std::vector<std::size_t> downs;
    for (std::size_t i = 0; i < trace.lines.size(); ++i) {
        if (trace.lines[i].kind != "keystate") continue;
        states.push_back(trace.lines[i].text.substr(9));
        if (trace.lines[i].text == "keystate W down") downs.push_back(i);
    }
    EXPECT_EQ(states, (std::vector<std::string>{"W down", "W up", "W down", "W up"}));
    EXPECT_EQ(countLines(trace.lines, "sendinput "), 4);
    // Each W down follows its own leg's lift: the left Joy-Con's report 161, the right one's 300.
    const int leftLift = findLine(trace.lines, "deliver 161 ");
    const int rightLift = findLine(trace.lines, "@0x2007 deliver 300 ");
    ASSERT_GE(leftLift, 0);
    ASSERT_GE(rightLift, 0);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_GT(static_cast<int>(downs[0]), leftLift);
    EXPECT_GT(static_cast<int>(downs[1]), rightLift);
    EXPECT_FALSE(wintest::keyIsDown('W'));
}

}  // namespace
