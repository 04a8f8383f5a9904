// The shipped stepwright in a VM with the real kernel: the real HIDAPI over hidraw talks to a
// virtual left Joy-Con made through uhid, and the real uinput keyboard is watched through
// evdev. Each test boots one VM (run_in_vm.sh) and checks what the run left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sim/scenario.hpp"
#include "sim/trace_reader.hpp"
#include "support/output_reports.hpp"
#include "support/readable_texts.hpp"
#include "support/rumble_reports.hpp"
#include "support/settings_file.hpp"
#include "vm/player_run.hpp"
#include "vm/vm_case.hpp"
#include "vm/vm_trace.hpp"

namespace {

constexpr int keyW = 17;   // KEY_W
constexpr int keyUp = 103; // KEY_UP
// The buttons of the Joy-Con driver's gamepad: SL, SR and L of a left Joy-Con.
constexpr int buttonSl = 0x137;  // BTN_TR
constexpr int buttonSr = 0x139;  // BTN_TR2
constexpr int buttonL = 0x136;   // BTN_TL
constexpr int keyLeftShift = 42;  // KEY_LEFTSHIFT
// The same driver's gamepad of a right Joy-Con: its SL, its SR and R.
constexpr int buttonSlOfTheRight = 0x136;  // BTN_TL
constexpr int buttonSrOfTheRight = 0x138;  // BTN_TL2
constexpr int buttonR = 0x137;             // BTN_TR

const std::string connectionLost(testSupport::readable::connectionLost);
const std::string noVirtualKeyboard(testSupport::readable::cannotCreateKeyboard);

using testSupport::SettingsFile;
using testSupport::subcommandReport;
using vm::enableGyro;
using vm::KeyEvent;
using vm::lampsOff;
using vm::setDataMode;
using vm::stampSlack;
using vm::startupPause;
using vm::Write;

struct Case {
    std::string name;
    std::string scenario;  // file under scenarios/
    std::string settings;
    bool uinput = true;
    bool joyConDriver = false;  // hid-nintendo loaded, and bound to the virtual Joy-Con
    std::string signals = {};  // the observer's plan: "TSTP+300,CONT+1000"
    bool rightGamepad = false;  // with the driver, its right Joy-Con's gamepad watched too
};

// What one run in the VM left behind.
struct VmRun {
    bool booted = false;
    int status = -1;
    std::string output;  // stepwright's standard output
    std::string log;     // stepwright.log
    std::vector<sim::TraceLine> player;
    std::vector<sim::TraceLine> observer;
    std::vector<sim::TraceLine> gamepad;  // the Joy-Con driver's gamepad, when it was loaded
    std::vector<sim::TraceLine> gamepadRight;  // its right Joy-Con's gamepad, when that was watched
    std::string kernelLog;                // dmesg -r: each line with its level
    sim::Scenario scenario;

    std::vector<Write> writes(const vm::JoyConPart& part = {}) const { return vm::writesOf(player, part.traceTag); }

    std::vector<KeyEvent> keys() const { return vm::keyEvents(observer); }

    // When the observer sent the signal of this name.
    std::int64_t signalAt(const std::string& name) const {
        for (const sim::TraceLine& line : observer)
            if (line.kind == "signal" && line.fields.size() == 1 && line.fields[0] == name) return line.t;
        ADD_FAILURE() << "no SIG" << name << " was sent";
        return 0;
    }

    // When the player's timeline started: at the third output report.
    std::int64_t timelineStart(const vm::JoyConPart& part = {}) const { return vm::timelineStartOf(writes(part)); }

    // When the report with this index in the script became available.
    std::int64_t reportAt(int index) const {
        for (const sim::TimelinePoint& point : scenario.timelines[0].points)
            if (point.kind == sim::TimelineKind::report && point.index == index) return timelineStart() + point.at;
        ADD_FAILURE() << "the scenario has no report " << index;
        return 0;
    }

    // When each lift began: a report above the threshold after one at or below 0.
    std::vector<std::int64_t> liftsAt(int threshold, const vm::JoyConPart& part = {}) const {
        std::vector<std::int64_t> lifts = vm::liftsOf(scenario, threshold, part);
        for (std::int64_t& lift : lifts) lift += timelineStart(part);
        return lifts;
    }

    // When the report that completes the n-th hold (counted from 1) of these buttons came:
    // the last report of the hold.
    std::int64_t holdCompleteAt(std::uint8_t buttons, int n, const vm::JoyConPart& part = {}) const {
        const std::int64_t at = vm::holdCompleteOf(scenario, buttons, n, part);
        if (at < 0) ADD_FAILURE() << "the scenario has no hold " << n << " of buttons " << int(buttons);
        return timelineStart(part) + at;
    }
};

// A failed test shows what the kernel and the programs said.
class RealKernelTest : public vm::VmCase {
protected:
    RealKernelTest()
        : VmCase({"console.log", "qemu.log", "dmesg", "stdout", "stderr", "status", "stepwright.log", "player.trace",
                  "player.err", "observer.trace", "observer.err", "gamepad.trace", "gamepad.err",
                  "gamepad_right.trace", "gamepad_right.err"}) {}

    // Boots the VM for the case; `run.booted` stays false (the test failed or skipped) when
    // it gave no run.
    void boot(const Case& test, VmRun& run) {
        std::optional<sim::Scenario> scenario = VmCase::boot(
            {.runs = STEPWRIGHT_VM_RUNS,
             .script = STEPWRIGHT_VM_SCRIPT,
             .arguments = {"--stepwright", STEPWRIGHT_BIN, "--player", STEPWRIGHT_VM_PLAYER, "--observer",
                           STEPWRIGHT_VM_OBSERVER, "--job", STEPWRIGHT_VM_JOB, "--init", STEPWRIGHT_VM_INIT,
                           "--cache", STEPWRIGHT_VM_CACHE},
             .limit = std::chrono::seconds(200)},
            {.name = test.name,
             .scenarioPath = std::string(STEPWRIGHT_VM_SCENARIOS) + "/" + test.scenario,
             .settings = test.settings,
             .environment = {{"UINPUT", test.uinput ? "1" : "0"},
                             {"HID_NINTENDO", test.joyConDriver ? "1" : "0"},
                             {"RIGHT_GAMEPAD", test.rightGamepad ? "1" : "0"},
                             {"TIME_LIMIT", "60"},
                             {"SIGNALS", test.signals}}});
        if (!scenario) return;
        run.scenario = std::move(*scenario);
        run.status = std::atoi(outFile("status").c_str());
        run.output = outFile("stdout");
        run.log = outFile("stepwright.log");
        run.player = outTrace("player.trace");
        run.observer = outTrace("observer.trace");
        run.gamepad = outTrace("gamepad.trace");
        run.gamepadRight = outTrace("gamepad_right.trace");
        run.kernelLog = outFile("dmesg");
        run.booted = true;
    }
};

void expectWrites(const VmRun& run, const std::vector<std::vector<std::uint8_t>>& expected) {
    const std::vector<Write> writes = run.writes();
    ASSERT_EQ(writes.size(), expected.size());
    for (std::size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i].bytes, expected[i]) << "write " << i;
}

// The three start-up writes, each pause at least 100 ms.
void expectStartupPauses(const VmRun& run) {
    const std::vector<Write> writes = run.writes();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_GE(writes[1].at - writes[0].at, startupPause - stampSlack);
    EXPECT_GE(writes[2].at - writes[1].at, startupPause - stampSlack);
}

const std::string walkSettings = SettingsFile{.prsKeyTime = 600, .debugLog = 1}.text();
const std::string unplugSettings = SettingsFile{.debugLog = 1}.text();

// walk.scn with walkSettings: W down at the first lift, up after the hold time, conversion on
// and off with the lamp, SR to end.
void expectWalk(const VmRun& run) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find("connection lost"), std::string::npos);

    // Start-up, the lamp lit with conversion on, and put out with conversion off: one packet
    // number after the other.
    expectWrites(run, {enableGyro, setDataMode, lampsOff, subcommandReport(3, 0x30, 0x01),
                       subcommandReport(4, 0x30, 0x00)});
    expectStartupPauses(run);
    const std::vector<Write> writes = run.writes();
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_GE(writes[3].at, run.holdCompleteAt(0x20, 1));
    EXPECT_GE(writes[4].at, run.holdCompleteAt(0x20, 2));

    const std::vector<KeyEvent> keys = run.keys();
    ASSERT_EQ(keys.size(), 2u);
    const std::vector<std::int64_t> lifts = run.liftsAt(2000);
    ASSERT_EQ(lifts.size(), 3u);
    EXPECT_EQ(keys[0].code, keyW);
    EXPECT_EQ(keys[0].value, 1);
    EXPECT_GE(keys[0].at, lifts[0]);
    EXPECT_LT(keys[0].at, lifts[1]);
    EXPECT_EQ(keys[1].code, keyW);
    EXPECT_EQ(keys[1].value, 0);
    // More than the hold time after the last lift, and before conversion went off.
    EXPECT_GE(keys[1].at - lifts[2], 600);
    EXPECT_LT(keys[1].at, writes[4].at);

    // The real enumeration reached the device list: the ids and the kernel's device name.
    EXPECT_NE(run.log.find("vendor_id:1406\r\nproduct_id:8198\r\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("product_string:Joy-Con (L)\r\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("LEG DOWN\r\nKEY UP\r\nMODE CHANGE(0)\r\nPROGRAM END"), std::string::npos) << run.log;
}

// unplug.scn with unplugSettings: the controller goes away while W is down.
void expectUnplugged(const VmRun& run) {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(connectionLost), std::string::npos) << run.output;

    // Nothing is written to the device after it went away.
    expectWrites(run, {enableGyro, setDataMode, lampsOff, subcommandReport(3, 0x30, 0x01)});
    ASSERT_FALSE(run.player.empty());
    EXPECT_EQ(run.player.back().kind, "lost");
    const std::int64_t lost = run.player.back().t;

    // W comes up because the controller went away, well before the hold time would end.
    const std::vector<KeyEvent> keys = run.keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].code, keyW);
    EXPECT_EQ(keys[0].value, 1);
    EXPECT_LT(keys[0].at, lost);
    EXPECT_EQ(keys[1].code, keyW);
    EXPECT_EQ(keys[1].value, 0);
    EXPECT_GE(keys[1].at, lost);
    const std::vector<std::int64_t> lifts = run.liftsAt(2000);
    ASSERT_EQ(lifts.size(), 1u);
    EXPECT_LT(keys[1].at - lifts[0], 1000);

    // The program itself let the key up (the kernel would too, when the keyboard goes away),
    // and the loop did not end as through SR.
    const std::string tail = "KEY DOWN\r\nLEG DOWN\r\nKEY UP\r\n";
    ASSERT_GE(run.log.size(), tail.size());
    EXPECT_EQ(run.log.substr(run.log.size() - tail.size()), tail) << run.log;
}

TEST_F(RealKernelTest, WalkPressesWAtTheFirstLiftAndLetsItUpAfterTheHoldTime) {
    VmRun run;
    boot({"walk", "walk.scn", walkSettings}, run);
    if (!run.booted) return;
    expectWalk(run);
}

TEST_F(RealKernelTest, UpArrowModePressesTheUpKeyAndPutsTheLampOutAtTheEnd) {
    VmRun run;
    boot({"up_arrow", "up_arrow.scn", SettingsFile{.upArrowMode = 1, .prsKeyTime = 600}.text()}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0);
    // SR ended the run with the lamp lit: it goes out after the loop.
    expectWrites(run, {enableGyro, setDataMode, lampsOff, subcommandReport(3, 0x30, 0x01),
                       subcommandReport(4, 0x30, 0x00)});

    const std::vector<KeyEvent> keys = run.keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].code, keyUp);
    EXPECT_EQ(keys[0].value, 1);
    EXPECT_EQ(keys[1].code, keyUp);
    EXPECT_EQ(keys[1].value, 0);
    const std::vector<std::int64_t> lifts = run.liftsAt(2000);
    ASSERT_EQ(lifts.size(), 1u);
    EXPECT_GE(keys[1].at - lifts[0], 600);
}

// rumble 1: the pulses reach the controller through the kernel's hidraw: one short at conversion
// on, two at off, one long at SR's end, each buzz's data sent again about every 50 ms and stopped
// by two neutral frames, never two output reports within 25 ms; the motor switched on after the
// initialization's pause, and the lamp put out after the last neutral frame.
TEST_F(RealKernelTest, RumblePulsesReachTheControllerWithTheirSpacing) {
    VmRun run;
    boot({"rumble", "rumble.scn", SettingsFile{.prsKeyTime = 600, .rumble = 1}.text()}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0);
    expectStartupPauses(run);
    const std::vector<Write> writes = run.writes();
    ASSERT_GE(writes.size(), 5u);
    EXPECT_EQ(writes[3].bytes, subcommandReport(3, 0x48, 0x01));
    EXPECT_GE(writes[3].at - writes[2].at, startupPause - stampSlack);
    for (std::size_t i = 1; i < writes.size(); ++i) EXPECT_GE(writes[i].at - writes[i - 1].at, 25 - stampSlack) << i;
    EXPECT_EQ(testSupport::rhythmsOf(writes, stampSlack), (std::vector<std::string>{"S", "SS", "S", "L"}));
    for (const testSupport::PulseHeard& pulse : testSupport::pulsesOf(writes)) {
        for (const testSupport::Buzz& buzz : pulse) {
            SCOPED_TRACE(buzz.start);
            for (std::size_t i = 1; i < buzz.frames.size(); ++i) {
                EXPECT_GE(buzz.frames[i] - buzz.frames[i - 1], 50 - stampSlack);
                EXPECT_LT(buzz.frames[i] - buzz.frames[i - 1], 80 + stampSlack);
            }
            EXPECT_EQ(buzz.neutrals.size(), 2u);
        }
    }
    EXPECT_EQ(writes.back().bytes, subcommandReport(static_cast<std::uint8_t>((writes.size() - 1) % 16), 0x30, 0x00));
    EXPECT_EQ(testSupport::rumbleDataOf(writes[writes.size() - 2].bytes), testSupport::neutralRumbleData);
}

TEST_F(RealKernelTest, UnpluggedControllerLetsTheKeyUpAndEndsWithStatusOne) {
    VmRun run;
    boot({"unplug", "unplug.scn", unplugSettings}, run);
    if (!run.booted) return;
    expectUnplugged(run);
}

const std::string reconnectSettings = SettingsFile{.prsKeyTime = 60000, .debugLog = 1, .autoReconnect = 1}.text();

// When the player stamped this line of its own (lost, created); -1 when it did not.
std::int64_t playerAt(const VmRun& run, const std::string& kind) {
    for (const sim::TraceLine& line : run.player)
        if (line.kind == kind) return line.t;
    return -1;
}

// The virtual Joy-Con destroyed while W is down and made again 2 s later, a new hidraw node:
// W up at the loss, the controller opened and initialized again, the lamp lit again, and W
// down at the first lift after the reconnect.
TEST_F(RealKernelTest, AControllerLostAndBackIsConnectedAgainWithAutoReconnect) {
    VmRun run;
    boot({"reconnect", "reconnect.scn", reconnectSettings}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0) << run.output;
    namespace readable = testSupport::readable;
    for (std::string_view text : {readable::connectionLost, readable::waiting, readable::connected})
        EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;

    const std::int64_t lost = playerAt(run, "lost");
    const std::int64_t created = playerAt(run, "created");
    ASSERT_GE(lost, 0);
    ASSERT_GE(created, lost + 2000);
    expectWrites(run, {enableGyro, setDataMode, lampsOff, subcommandReport(3, 0x30, 0x01),
                       subcommandReport(4, 0x40, 0x01), subcommandReport(5, 0x03, 0x30), subcommandReport(6, 0x30, 0x00),
                       subcommandReport(7, 0x30, 0x01), subcommandReport(8, 0x30, 0x00)});
    const std::vector<Write> writes = run.writes();
    ASSERT_EQ(writes.size(), 9u);
    EXPECT_GE(writes[4].at, created);
    EXPECT_GE(writes[5].at - writes[4].at, startupPause - stampSlack);
    EXPECT_GE(writes[6].at - writes[5].at, startupPause - stampSlack);

    const std::vector<KeyEvent> keys = run.keys();
    ASSERT_EQ(keys.size(), 4u);
    for (const KeyEvent& key : keys) EXPECT_EQ(key.code, keyW);
    EXPECT_EQ(keys[0].value, 1);
    EXPECT_LT(keys[0].at, lost);
    EXPECT_EQ(keys[1].value, 0);
    EXPECT_GE(keys[1].at, lost);
    EXPECT_LT(keys[1].at, created);
    // The second lift comes 20 reports of 15 ms after the new timeline starts (the third write).
    EXPECT_EQ(keys[2].value, 1);
    EXPECT_GE(keys[2].at, writes[6].at + 20 * 15 - stampSlack);
    EXPECT_EQ(keys[3].value, 0);
    EXPECT_NE(run.log.find("KEY UP\r\nJOY_CON FOUND!!\r\nDEVICE OPEN\r\nINIT START\r\n"), std::string::npos) << run.log;
    EXPECT_TRUE(run.log.ends_with("KEY UP\r\nPROGRAM END")) << run.log;
}

// The controller made 3 s after the program started: the program waits for it, then walks.
TEST_F(RealKernelTest, AControllerConnectedLateIsWaitedForWithAutoReconnect) {
    VmRun run;
    boot({"late", "late.scn", reconnectSettings}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(testSupport::readable::waiting), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(testSupport::readable::notFound), std::string::npos) << run.output;
    const std::int64_t created = playerAt(run, "created");
    ASSERT_GE(created, 0);
    expectWrites(run, {enableGyro, setDataMode, lampsOff, subcommandReport(3, 0x30, 0x01),
                       subcommandReport(4, 0x30, 0x00)});
    EXPECT_GE(run.writes()[0].at, created);
    const std::vector<KeyEvent> keys = run.keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].value, 1);
    const std::vector<std::int64_t> lifts = run.liftsAt(2000);
    ASSERT_EQ(lifts.size(), 1u);
    EXPECT_GE(keys[0].at, lifts[0]);
}

TEST_F(RealKernelTest, WithoutUinputTheControllerIsLeftAloneAndTheRunEndsWithStatusOne) {
    VmRun run;
    boot({"no_uinput", "no_uinput.scn", walkSettings, false}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(noVirtualKeyboard + "/dev/uinput: No such file or directory\n" +
                              std::string(testSupport::readable::noUinputHint)),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("not found"), std::string::npos) << run.output;
    EXPECT_TRUE(run.writes().empty());
    // Found and opened, never initialized.
    EXPECT_NE(run.log.find("JOY_CON FOUND!!\r\nDEVICE OPEN\r\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("INIT START"), std::string::npos) << run.log;
}

// The kernel's log lines of the Joy-Con driver (hid-nintendo, whose messages name it
// "nintendo") at warning level or worse: "<4>" and below.
std::vector<std::string> driverComplaints(const std::string& kernelLog) {
    std::vector<std::string> found;
    std::istringstream in(kernelLog);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 3 || line[0] != '<') continue;
        const int level = std::atoi(line.c_str() + 1) % 8;
        if (level <= 4 && line.find("nintendo") != std::string::npos) found.push_back(line);
    }
    return found;
}

std::string upperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The driver set up the Joy-Con of this record (its motion sensor device is the last thing its
// probe makes) as the side that its ids give, with the address that the device information gave,
// and bound it instead of hid-generic.
void expectDriverSetUp(const VmRun& run, std::size_t record) {
    const std::string& log = run.kernelLog;
    ASSERT_LT(record, run.scenario.devices.size());
    const sim::ScenarioDevice& device = run.scenario.devices[record];
    char id[16];
    std::snprintf(id, sizeof id, "0005:%04X:%04X.", device.vendorId, device.productId);
    const std::string side = device.productId == 0x2007 ? "Right" : "Left";
    EXPECT_NE(log.find(std::string("nintendo ") + id), std::string::npos) << log;
    ASSERT_TRUE(device.serial);
    EXPECT_NE(log.find("controller MAC = " + upperCase(*device.serial)), std::string::npos) << log;
    EXPECT_NE(log.find("input: Nintendo Switch " + side + " Joy-Con IMU as "), std::string::npos) << log;
    EXPECT_EQ(log.find(std::string("hid-generic ") + id), std::string::npos) << log;
}

// The driver set the first record's Joy-Con up with factory calibration and said nothing worse
// than information from then to the end of the VM.
void expectDriverSetUpAndSilent(const VmRun& run) {
    const std::string& log = run.kernelLog;
    EXPECT_NE(log.find("hidraw0: BLUETOOTH HID v"), std::string::npos) << log;
    expectDriverSetUp(run, 0);
    EXPECT_NE(log.find("using factory cal for left stick"), std::string::npos) << log;
    EXPECT_NE(log.find("using factory cal for IMU"), std::string::npos) << log;
    EXPECT_EQ(driverComplaints(log), std::vector<std::string>{});
    // The driver's own commands reached the device before the program started.
    EXPECT_TRUE(std::any_of(run.player.begin(), run.player.end(),
                            [](const sim::TraceLine& line) { return line.kind == "driver"; }));
}

// The shoulder button pressed on the Joy-Con after the program ended (L on the left one) reached
// the driver's gamepad of that Joy-Con.
void expectGamepadAfterTheRun(const VmRun& run, const std::vector<sim::TraceLine>& gamepad, int button = buttonL,
                              std::uint16_t traceTag = 0) {
    const auto press = std::find_if(run.player.begin(), run.player.end(), [traceTag](const sim::TraceLine& line) {
        return line.kind == "press" && line.device == traceTag;
    });
    ASSERT_NE(press, run.player.end()) << "the virtual Joy-Con pressed nothing after the run";
    std::vector<int> values;
    for (const KeyEvent& key : vm::keyEvents(gamepad))
        if (key.code == button && key.at >= press->t) values.push_back(key.value);
    EXPECT_EQ(values, (std::vector<int>{1, 0}));
}

void expectGamepadAfterTheRun(const VmRun& run) { expectGamepadAfterTheRun(run, run.gamepad); }

// The values that one button of the driver's gamepad took during the run, in order.
std::vector<int> gamepadValues(const std::vector<sim::TraceLine>& gamepad, int code) {
    std::vector<int> values;
    for (const KeyEvent& key : vm::keyEvents(gamepad))
        if (key.code == code) values.push_back(key.value);
    return values;
}

std::vector<int> gamepadValues(const VmRun& run, int code) { return gamepadValues(run.gamepad, code); }

TEST_F(RealKernelTest, BesideTheJoyConDriverAWalkPressesWAndLetsItUp) {
    VmRun run;
    boot({"driver_walk", "walk.scn", walkSettings, true, true}, run);
    if (!run.booted) return;
    expectWalk(run);
    expectDriverSetUpAndSilent(run);
    expectGamepadAfterTheRun(run);
}

// Each SL hold goes on after the lamp command, whose reply comes while SL is held: the
// driver's gamepad sees SL go down and up once a hold, never let go in between.
TEST_F(RealKernelTest, BesideTheJoyConDriverTheLampCommandsReachTheControllerWhileSlStaysHeld) {
    VmRun run;
    boot({"driver_lamp", "lamp.scn", walkSettings, true, true}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0);
    expectWrites(run, {enableGyro, setDataMode, lampsOff, subcommandReport(3, 0x30, 0x01),
                       subcommandReport(4, 0x30, 0x00), subcommandReport(5, 0x30, 0x01),
                       subcommandReport(6, 0x30, 0x00)});
    const std::vector<Write> writes = run.writes();
    ASSERT_EQ(writes.size(), 7u);
    for (int hold = 1; hold <= 3; ++hold) EXPECT_GE(writes[2 + hold].at, run.holdCompleteAt(0x20, hold));
    EXPECT_GE(writes[6].at, run.holdCompleteAt(0x10, 1));
    EXPECT_TRUE(run.keys().empty());
    EXPECT_EQ(gamepadValues(run, buttonSl), (std::vector<int>{1, 0, 1, 0, 1, 0}));
    expectDriverSetUpAndSilent(run);
    expectGamepadAfterTheRun(run);
}

TEST_F(RealKernelTest, BesideTheJoyConDriverSrEndsTheRunWithStatusZero) {
    VmRun run;
    boot({"driver_sr", "sr.scn", walkSettings, true, true}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0);
    expectWrites(run, {enableGyro, setDataMode, lampsOff});
    expectStartupPauses(run);
    EXPECT_TRUE(run.keys().empty());
    EXPECT_NE(run.log.find("PROGRAM END"), std::string::npos) << run.log;
    EXPECT_EQ(gamepadValues(run, buttonSr), (std::vector<int>{1, 0}));
    expectDriverSetUpAndSilent(run);
    expectGamepadAfterTheRun(run);
}

TEST_F(RealKernelTest, BesideTheJoyConDriverAnUnplugLetsWUpAndEndsWithStatusOne) {
    VmRun run;
    boot({"driver_unplug", "unplug.scn", unplugSettings, true, true}, run);
    if (!run.booted) return;
    expectUnplugged(run);
    expectDriverSetUpAndSilent(run);
}


// The right Joy-Con's share of right_walk.scn: the second timeline, its SL and SR in byte 3, and
// a lift with a negative raw swing.
const vm::JoyConPart rightWalk{.timeline = 1, .traceTag = 0x2007, .buttonsByte = 3, .liftSign = -1};

// Beside the kernel's Joy-Con driver, which binds both virtual Joy-Cons, the right one as a right
// Joy-Con, the program walks on the right leg, with the right Joy-Con alone (the left one, though
// there, is never opened) and with both (the left one set up first, then the right one, one
// packet number after the other, and conversion shown on both lamps): the right Joy-Con's SL
// switches conversion on, W goes down at its first lift and up after the hold time, and its SR
// ends the run with the lamps put out; the driver's gamepad of the right Joy-Con sees SL, SR,
// and R after the run.
TEST_F(RealKernelTest, BesideTheJoyConDriverBothJoyConsAreBoundAndTheRightLegWalks) {
    using Writes = std::vector<std::vector<std::uint8_t>>;
    struct ModeCase {
        const char* name;
        int joyConMode;
        Writes leftWrites;
        std::array<std::uint8_t, 3> rightPackets;  // of its first command, its lamp lit and put out
        const char* legMark;                       // what the event log adds to a leg event
    };
    const ModeCase cases[] = {
        {"driver_right_alone", 1, {}, {0, 3, 4}, ""},
        {"driver_right_leg", 2,
         {enableGyro, setDataMode, lampsOff, subcommandReport(7, 0x30, 0x01), subcommandReport(8, 0x30, 0x00)},
         {3, 6, 9}, "(R)"}};
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        VmRun run;
        boot({c.name, "right_walk.scn", SettingsFile{.prsKeyTime = 600, .debugLog = 1, .joyConMode = c.joyConMode}.text(),
              true, true, {}, true},
             run);
        if (!run.booted) return;
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("connection lost"), std::string::npos) << run.output;

        const auto bytesOf = [](const std::vector<Write>& writes) {
            Writes bytes;
            for (const Write& write : writes) bytes.push_back(write.bytes);
            return bytes;
        };
        const std::vector<Write> left = run.writes();
        EXPECT_EQ(bytesOf(left), c.leftWrites);
        const auto [first, lit, out] = c.rightPackets;
        const std::vector<Write> writes = run.writes(rightWalk);
        EXPECT_EQ(bytesOf(writes), (Writes{subcommandReport(first, 0x40, 0x01), subcommandReport(first + 1, 0x03, 0x30),
                                           subcommandReport(first + 2, 0x30, 0x00), subcommandReport(lit, 0x30, 0x01),
                                           subcommandReport(out, 0x30, 0x00)}));
        ASSERT_EQ(writes.size(), 5u);
        // The player stamps a write when it reads it; serving the left Joy-Con's reports beside it,
        // it may read the right one's first write a little late (seen: 12 ms under TCG).
        const std::int64_t twoDeviceSlack = 4 * stampSlack;
        EXPECT_GE(writes[1].at - writes[0].at, startupPause - twoDeviceSlack);
        EXPECT_GE(writes[2].at - writes[1].at, startupPause - twoDeviceSlack);
        EXPECT_GE(writes[3].at, run.holdCompleteAt(0x20, 1, rightWalk));
        EXPECT_GE(writes[4].at, run.holdCompleteAt(0x10, 1, rightWalk));
        if (left.size() == 5) {
            EXPECT_LE(left[2].at, writes[0].at) << "the left Joy-Con is set up before the right one";
            EXPECT_GE(left[3].at, run.holdCompleteAt(0x20, 1, rightWalk));
        }

        const std::vector<KeyEvent> keys = run.keys();
        ASSERT_EQ(keys.size(), 2u);
        const std::vector<std::int64_t> lifts = run.liftsAt(2000, rightWalk);
        ASSERT_EQ(lifts.size(), 3u);
        EXPECT_EQ(keys[0], (KeyEvent{keys[0].at, keyW, 1}));
        EXPECT_GE(keys[0].at, lifts[0]);
        EXPECT_LT(keys[0].at, lifts[1]);
        EXPECT_EQ(keys[1], (KeyEvent{keys[1].at, keyW, 0}));
        EXPECT_GE(keys[1].at - lifts[2], 600);
        EXPECT_LT(keys[1].at, writes[4].at);

        EXPECT_NE(run.log.find("vendor_id:1406\r\nproduct_id:8199\r\n"), std::string::npos) << run.log;
        const std::string mark = c.legMark;
        EXPECT_TRUE(run.log.ends_with("MODE CHANGE(1)\r\nLEG UP" + mark + "\r\nKEY DOWN\r\nLEG DOWN" + mark +
                                      "\r\nLEG UP" + mark + "\r\nLEG DOWN" + mark + "\r\nLEG UP" + mark +
                                      "\r\nLEG DOWN" + mark + "\r\nKEY UP\r\nPROGRAM END"))
            << run.log;

        expectDriverSetUpAndSilent(run);
        expectDriverSetUp(run, 1);
        EXPECT_NE(run.kernelLog.find("using factory cal for right stick"), std::string::npos) << run.kernelLog;
        EXPECT_EQ(gamepadValues(run.gamepadRight, buttonSlOfTheRight), (std::vector<int>{1, 0}));
        EXPECT_EQ(gamepadValues(run.gamepadRight, buttonSrOfTheRight), (std::vector<int>{1, 0}));
        expectGamepadAfterTheRun(run, run.gamepadRight, buttonR, rightWalk.traceTag);
    }
}

// What the Joy-Con driver's power supply showed after each change of the battery byte: the byte,
// and the capacity level and status of the controller's battery device.
std::vector<std::string> powerSupplyShown(const VmRun& run) {
    std::vector<std::string> shown;
    for (const sim::TraceLine& line : run.player) {
        if (line.kind != "battery" || line.fields.empty()) continue;
        std::string seen = line.fields[0];
        for (std::size_t i = 1; i + 2 < line.fields.size(); i += 3)
            if (line.fields[i].starts_with("nintendo_switch_controller_battery"))
                seen += " " + line.fields[i + 1] + " " + line.fields[i + 2];
        shown.push_back(seen);
    }
    return shown;
}

// The battery runs down during a walk beside the kernel's Joy-Con driver: the program warns at
// the first low and the first critical report, once each, and the driver's power supply device
// shows each level the virtual Joy-Con sends.
TEST_F(RealKernelTest, BesideTheJoyConDriverTheBatteryIsToldAsTheDriverShowsIt) {
    VmRun run;
    boot({"driver_battery", "battery.scn", SettingsFile{.prsKeyTime = 60000, .debugLog = 1}.text(), true, true}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0);
    namespace readable = testSupport::readable;
    const std::size_t low = run.output.find(readable::batteryLow);
    const std::size_t critical = run.output.find(readable::batteryCritical);
    EXPECT_NE(low, std::string::npos) << run.output;
    EXPECT_NE(critical, std::string::npos) << run.output;
    EXPECT_LT(low, critical) << run.output;
    EXPECT_EQ(run.output.find(readable::batteryLow, low + 1), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(readable::batteryCritical, critical + 1), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(readable::batteryProbablyEmpty), std::string::npos) << run.output;
    EXPECT_TRUE(run.log.ends_with("MODE CHANGE(1)\r\nLEG UP\r\nKEY DOWN\r\nLEG DOWN\r\nLEG UP\r\nBATTERY LOW\r\n"
                                  "LEG DOWN\r\nLEG UP\r\nBATTERY CRITICAL\r\nLEG DOWN\r\nKEY UP\r\nPROGRAM END"))
        << run.log;
    const std::vector<KeyEvent> keys = run.keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].code, keyW);
    EXPECT_EQ(keys[1].value, 0);

    // The driver reads byte 2 as the program does: level 8 full, 6 high, 4 normal, 2 low, and
    // the 0x10 bit as charging.
    EXPECT_EQ(powerSupplyShown(run),
              (std::vector<std::string>{"0x8e Full Discharging", "0x6e High Discharging", "0x4e Normal Discharging",
                                        "0x5e Normal Charging", "0x4e Normal Discharging", "0x2e Low Discharging"}));
    expectDriverSetUpAndSilent(run);
}

// Jogging: Left Shift goes down at the third of three lifts 600 ms apart (the second quick stride
// in a row), comes up 750 ms after the last lift while W stays down, and, with SR held while
// jogging, comes up before W.
TEST_F(RealKernelTest, JoggingHoldsLeftShiftDownOnTheVirtualKeyboard) {
    VmRun run;
    boot({"jog", "jog.scn", SettingsFile{.prsKeyTime = 1500, .debugLog = 1, .runKeyTime = 750}.text()}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0);
    const std::vector<KeyEvent> keys = run.keys();
    const std::vector<std::pair<int, int>> expected = {{keyW, 1},          {keyLeftShift, 1}, {keyLeftShift, 0},
                                                       {keyLeftShift, 1}, {keyLeftShift, 0}, {keyW, 0}};
    ASSERT_EQ(keys.size(), expected.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].code, expected[i].first) << "key event " << i;
        EXPECT_EQ(keys[i].value, expected[i].second) << "key event " << i;
    }
    const std::vector<std::int64_t> lifts = run.liftsAt(2000);
    ASSERT_EQ(lifts.size(), 11u);
    EXPECT_GE(keys[0].at, lifts[0]);
    EXPECT_LT(keys[0].at, lifts[1]);
    EXPECT_GE(keys[1].at, lifts[2]);
    EXPECT_LT(keys[1].at, lifts[3]);
    EXPECT_GE(keys[2].at - lifts[4], 750);
    EXPECT_LT(keys[2].at, lifts[5]);
    EXPECT_GE(keys[3].at, lifts[7]);
    EXPECT_LT(keys[3].at, lifts[8]);
    EXPECT_GE(keys[4].at, run.holdCompleteAt(0x10, 1));
    EXPECT_LE(keys[4].at, keys[5].at);
    EXPECT_TRUE(run.log.ends_with("RUN KEY UP\r\nKEY UP\r\nPROGRAM END")) << run.log;
}

// The scan-code modes send records of the scan code alone; the virtual keyboard presses the same
// keys for them (evdev's codes are places on the keyboard, as scan codes are): Up with the
// layout's scan code and the extended flag, W and Left Shift by their places.
TEST_F(RealKernelTest, ScanCodeModesPressTheSameKeysOnTheVirtualKeyboard) {
    struct ModeCase {
        const char* name;
        const char* scenario;
        std::string settings;
        std::vector<std::pair<int, int>> keys;
    };
    const ModeCase cases[] = {
        {"scan_code_up", "up_arrow.scn", SettingsFile{.upArrowMode = 1, .prsKeyTime = 600, .scanCodeMode = 1}.text(),
         {{keyUp, 1}, {keyUp, 0}}},
        {"scan_code_jog", "jog.scn", SettingsFile{.prsKeyTime = 1500, .runKeyTime = 750, .scanCodeMode = 2}.text(),
         {{keyW, 1}, {keyLeftShift, 1}, {keyLeftShift, 0}, {keyLeftShift, 1}, {keyLeftShift, 0}, {keyW, 0}}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        VmRun run;
        boot({c.name, c.scenario, c.settings}, run);
        if (!run.booted) return;
        EXPECT_EQ(run.status, 0);
        std::vector<std::pair<int, int>> keys;
        for (const KeyEvent& key : run.keys()) keys.emplace_back(key.code, key.value);
        EXPECT_EQ(keys, c.keys);
    }
}

const std::string standSettings = SettingsFile{.prsKeyTime = 60000, .debugLog = 1}.text();

// Ctrl+Z while W is down: W comes up within 50 ms of the signal, before the process stops; once
// it goes on, the run goes on, the next lift presses W again, and SR ends the run.
TEST_F(RealKernelTest, CtrlZLetsWUpAtOnceAndTheRunGoesOnAfterwards) {
    VmRun run;
    boot({"ctrl_z", "stand.scn", standSettings, true, false, "TSTP+300,CONT+1000"}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0);
    const std::vector<KeyEvent> keys = run.keys();
    ASSERT_EQ(keys.size(), 4u);
    const std::int64_t stop = run.signalAt("TSTP");
    EXPECT_EQ(keys[1].value, 0);
    EXPECT_GE(keys[1].at, stop);
    EXPECT_LE(keys[1].at - stop, 50);
    const std::vector<std::int64_t> lifts = run.liftsAt(2000);
    ASSERT_EQ(lifts.size(), 2u);
    EXPECT_EQ(keys[2].value, 1);
    EXPECT_GE(keys[2].at, lifts[1]);
    EXPECT_GT(keys[2].at, run.signalAt("CONT"));
    EXPECT_EQ(keys[3].value, 0);
    EXPECT_NE(run.log.find("KEY DOWN\r\nLEG DOWN\r\nKEY UP\r\nLEG UP\r\nKEY DOWN\r\n"), std::string::npos)
        << run.log;
    EXPECT_TRUE(run.log.ends_with("KEY UP\r\nPROGRAM END")) << run.log;
}

// Ctrl+C while W is down: W up at once, the lamp out, the log complete, and the status a shell
// gives for Ctrl+C.
TEST_F(RealKernelTest, CtrlCEndsTheRunCleanlyWithTheStatusOfTheSignal) {
    VmRun run;
    boot({"ctrl_c", "stand.scn", standSettings, true, false, "INT+300"}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 130);
    const std::vector<KeyEvent> keys = run.keys();
    ASSERT_EQ(keys.size(), 2u);
    const std::int64_t interrupt = run.signalAt("INT");
    EXPECT_EQ(keys[1].code, keyW);
    EXPECT_EQ(keys[1].value, 0);
    EXPECT_GE(keys[1].at, interrupt);
    EXPECT_LE(keys[1].at - interrupt, 50);
    expectWrites(run, {enableGyro, setDataMode, lampsOff, subcommandReport(3, 0x30, 0x01),
                       subcommandReport(4, 0x30, 0x00)});
    EXPECT_TRUE(run.log.ends_with("LEG DOWN\r\nKEY UP\r\nPROGRAM END")) << run.log;
}

// A lift and then a silent controller, with prsKeyTime 1000: the watchdog's re-initialization
// begins a second after the lift's report, the very moment W is due up, and W still comes up on
// time; the re-initialization is whole, the lamp as it was, and SR ends the run.
TEST_F(RealKernelTest, TheKeyComesUpOnTimeWhileASilentControllerIsInitializedAgain) {
    VmRun run;
    boot({"silent", "silent.scn", unplugSettings}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0);
    const std::vector<KeyEvent> keys = run.keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].value, 1);
    EXPECT_EQ(keys[1].value, 0);
    // Up at the first clock reading past 1000 ms after the program read the lift, within 2 ms.
    // The lift's report was read no earlier than it was due, and W went down no earlier than it
    // was read (a loaded machine stamps W's down late), so each bound has its own reference; the
    // stamps may round apart by one.
    const std::int64_t liftDue = run.liftsAt(2000).at(0);
    EXPECT_GE(keys[1].at - liftDue, 1000);
    EXPECT_LE(keys[1].at - keys[0].at, 1004);

    expectWrites(run, {enableGyro, setDataMode, lampsOff, subcommandReport(3, 0x30, 0x01),
                       subcommandReport(4, 0x40, 0x01), subcommandReport(5, 0x03, 0x30),
                       subcommandReport(6, 0x30, 0x01), subcommandReport(7, 0x30, 0x00)});
    const std::vector<Write> writes = run.writes();
    ASSERT_EQ(writes.size(), 8u);
    EXPECT_GE(writes[4].at - liftDue, 1000 - stampSlack);
    EXPECT_GE(writes[5].at - writes[4].at, startupPause - stampSlack);
    EXPECT_GE(writes[6].at - writes[5].at, startupPause - stampSlack);
    EXPECT_LT(writes[6].at, run.holdCompleteAt(0x10, 1));
    EXPECT_NE(run.log.find("CONTROLLER SILENT, INITIALIZING AGAIN\r\n"), std::string::npos) << run.log;
    EXPECT_TRUE(run.log.ends_with("PROGRAM END")) << run.log;
}

}  // namespace
