// stepwright.exe, unchanged, on a real HID stack: HIDAPI's Windows back end under Wine, whose
// HID class reaches a virtual Joy-Con, or two (uhid, hidraw), through winebus, inside a VM with
// the real kernel; its keys go through Wine's SendInput to the desktop that the key watcher polls.
// Each test boots one VM (run_windows_vm.sh) and checks what the run left behind.
//
// Wine's clocks and the VM's differ by a varying amount, so times are compared within one trace
// only: the player's (output reports against the timeline) or the key watcher's (key changes).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "replay/raw_log.hpp"
#include "sim/scenario.hpp"
#include "sim/trace_reader.hpp"
#include "support/output_reports.hpp"
#include "support/readable_texts.hpp"
#include "support/settings_file.hpp"
#include "vm/player_run.hpp"
#include "vm/vm_case.hpp"

namespace {

constexpr int reportInterval = 15;
// How much later the key-down may reach the desktop than the key-up, against the reports that
// called for them, in the VM under TCG: the watcher's poll, the program's 1 ms sleeps and Wine's
// threads on a loaded host (seen: up to 75 ms). A first key-down that paid for loading the
// keyboard came 230-330 ms late here, and on a loaded host so late that reports were lost.
constexpr int lateDownSlack = 150;
constexpr int lateUpSlack = 250;
constexpr int threshold = 2000;  // legUpThreshold of every case

struct KeyChange {
    std::int64_t at = 0;
    std::string key;  // W or UP
    bool down = false;
};

std::string withoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

using testSupport::subcommandReport;

// stepwright.exe prints its texts in Shift_JIS, with CR LF when its output goes to a file.
std::string connectionLost() {
    std::string text = testSupport::toShiftJis(testSupport::readable::connectionLost);
    text.insert(text.size() - 1, "\r");
    return text;
}

std::vector<std::uint8_t> lamp(std::uint8_t packet, std::uint8_t value) { return subcommandReport(packet, 0x30, value); }

using testSupport::SettingsFile;
using vm::enableGyro;
using vm::lampsOff;
using vm::setDataMode;
using vm::stampSlack;
using vm::startupPause;
using vm::Write;

// What one run in the VM left behind.
struct WindowsVmRun {
    bool booted = false;
    int status = -1;
    std::string output;  // stepwright.exe's standard output
    std::string log;     // stepwright.log, CR LF as written
    std::vector<sim::TraceLine> player;
    std::vector<sim::TraceLine> watcher;
    sim::Scenario scenario;

    std::vector<Write> writes() const { return vm::writesOf(player); }

    std::vector<KeyChange> keys() const {
        std::vector<KeyChange> found;
        for (const sim::TraceLine& line : watcher)
            if (line.kind == "key" && line.fields.size() == 2)
                found.push_back({line.t, line.fields[0], line.fields[1] == "down"});
        return found;
    }

    // When the report that completes the n-th hold (from 1) of these buttons came, in the
    // player's clock.
    std::int64_t holdCompleteAt(std::uint8_t buttons, int n) const {
        const std::int64_t at = vm::holdCompleteOf(scenario, buttons, n);
        if (at < 0) ADD_FAILURE() << "the scenario has no hold " << n << " of buttons " << int(buttons);
        return vm::timelineStartOf(writes()) + at;
    }
};

// A failed test shows what the kernel, Wine and the programs said.
class WindowsVmTest : public vm::VmCase {
protected:
    WindowsVmTest()
        : VmCase({"console.log", "qemu.log", "stdout", "stderr", "status", "stepwright.log", "player.trace", "player.err",
                  "watcher.trace", "watcher.err"}) {}

    // Boots the VM for the case; `run.booted` stays false (the test failed or skipped) when it
    // gave no run.
    void boot(const std::string& name, const SettingsFile& settings, WindowsVmRun& run) {
        std::optional<sim::Scenario> scenario = VmCase::boot(
            {.runs = STEPWRIGHT_WINDOWS_VM_RUNS,
             .script = STEPWRIGHT_WINDOWS_VM_SCRIPT,
             .arguments = {"--stepwright", STEPWRIGHT_EXE, "--cfgmgr32", STEPWRIGHT_TEST_CFGMGR32, "--watcher",
                           STEPWRIGHT_KEY_WATCHER, "--player", STEPWRIGHT_VM_PLAYER, "--cache",
                           STEPWRIGHT_WINDOWS_VM_CACHE},
             .limit = std::chrono::seconds(280)},
            {.name = name,
             .scenarioPath = std::string(STEPWRIGHT_WINDOWS_VM_SCENARIOS) + "/" + name + ".scn",
             .settings = settings.text(),
             .environment = {{"TIME_LIMIT", "90"}}});
        if (!scenario) return;
        run.scenario = std::move(*scenario);
        run.status = std::atoi(outFile("status").c_str());
        run.output = outFile("stdout");
        run.log = outFile("stepwright.log");
        run.player = outTrace("player.trace");
        run.watcher = outTrace("watcher.trace");
        run.booted = true;
    }
};

void expectWrites(const WindowsVmRun& run, const std::vector<std::vector<std::uint8_t>>& expected) {
    const std::vector<Write> writes = run.writes();
    ASSERT_EQ(writes.size(), expected.size());
    for (std::size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i].bytes, expected[i]) << "write " << i;
    ASSERT_GE(writes.size(), 3u);
    EXPECT_GE(writes[1].at - writes[0].at, startupPause - stampSlack);
    EXPECT_GE(writes[2].at - writes[1].at, startupPause - stampSlack);
}

// The step key went down once and came up once, and stayed down for `heldFor` (the time from
// the first lift to the release, on the timeline) within what the way through Wine adds.
void expectOnePress(const WindowsVmRun& run, const std::string& key, std::int64_t heldFor) {
    const std::vector<KeyChange> keys = run.keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].key, key);
    EXPECT_TRUE(keys[0].down);
    EXPECT_EQ(keys[1].key, key);
    EXPECT_FALSE(keys[1].down);
    // A key-down that came late (the first event paying for loading the keyboard) shortens it.
    EXPECT_GE(keys[1].at - keys[0].at, heldFor - lateDownSlack) << "the key went down late, or came up early";
    EXPECT_LE(keys[1].at - keys[0].at, heldFor + lateUpSlack);
}

// A walk of three lifts, 150 ms apart, with conversion switched on and off by SL and the run
// ended by SR: the lamp writes reach the device with their packet numbers, and W stays down
// from the first lift until the hold time after the last.
TEST_F(WindowsVmTest, WalkPressesWFromTheFirstLiftUntilTheHoldTimeAfterTheLast) {
    WindowsVmRun run;
    boot("walk", {.prsKeyTime = 600, .legUpThreshold = threshold, .debugLog = 1}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0) << "SR ends the run";
    EXPECT_EQ(run.output.find(connectionLost()), std::string::npos) << run.output;

    expectWrites(run, {enableGyro, setDataMode, lampsOff, lamp(3, 0x01), lamp(4, 0x00)});
    const std::vector<Write> writes = run.writes();
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_GE(writes[3].at, run.holdCompleteAt(0x20, 1));
    EXPECT_GE(writes[4].at, run.holdCompleteAt(0x20, 2));

    const std::vector<std::int64_t> lifts = vm::liftsOf(run.scenario, threshold);
    ASSERT_EQ(lifts.size(), 3u);
    // The key comes up at the first report more than 600 ms after the last lift.
    expectOnePress(run, "W", lifts[2] - lifts[0] + 600 + reportInterval);

    // Wine's HID class listed the device under its ids and the product string of hidraw.
    const std::string log = withoutCarriageReturns(run.log);
    EXPECT_NE(log.find("vendor_id:1406\nproduct_id:8198\nmanufacturer_string:hidraw\nproduct_string:Joy-Con (L)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("MODE CHANGE(1)\nLEG UP\nKEY DOWN\n"), std::string::npos) << log;
    EXPECT_NE(log.find("KEY UP\nMODE CHANGE(0)\nPROGRAM END"), std::string::npos) << log;
}

// upArrowMode 1: the Up key instead of W; SR ends the run with the lamp lit, and it goes out.
TEST_F(WindowsVmTest, UpArrowModePressesUpAndSrPutsTheLampOut) {
    WindowsVmRun run;
    boot("up_arrow", {.upArrowMode = 1, .prsKeyTime = 600, .legUpThreshold = threshold}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0);
    expectWrites(run, {enableGyro, setDataMode, lampsOff, lamp(3, 0x01), lamp(4, 0x00)});
    const std::vector<Write> writes = run.writes();
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_GE(writes[4].at, run.holdCompleteAt(0x10, 1));
    ASSERT_EQ(vm::liftsOf(run.scenario, threshold).size(), 1u);
    expectOnePress(run, "UP", 600 + reportInterval);
}

// The virtual Joy-Con is destroyed 300 ms after a lift, with W down: the read fails, W comes up
// at once rather than after the hold time, and the run ends with its message and status 1.
TEST_F(WindowsVmTest, DestroyedControllerLetsWUpAndEndsWithStatusOne) {
    WindowsVmRun run;
    boot("unplug", {.prsKeyTime = 1000, .legUpThreshold = threshold, .debugLog = 1}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(connectionLost()), std::string::npos) << run.output;
    // Nothing is written to the device after it went away: no lamp-off.
    expectWrites(run, {enableGyro, setDataMode, lampsOff, lamp(3, 0x01)});
    ASSERT_FALSE(run.player.empty());
    EXPECT_EQ(run.player.back().kind, "lost");

    const std::vector<KeyChange> keys = run.keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].key, "W");
    EXPECT_TRUE(keys[0].down);
    EXPECT_EQ(keys[1].key, "W");
    EXPECT_FALSE(keys[1].down);
    EXPECT_LT(keys[1].at - keys[0].at, 1000) << "W waited for the hold time";
    // The program let W up itself, as the loop ended on the failed read, not through SR. Whether
    // it read the reports after the lift (LEG DOWN) before the device went away depends on how
    // far behind the VM let it fall: the reports still queued go with the device.
    const std::string log = withoutCarriageReturns(run.log);
    const std::size_t keyDown = log.rfind("KEY DOWN\n");
    ASSERT_NE(keyDown, std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("KEY UP\n")) << log;
    EXPECT_EQ(log.find("MODE CHANGE(0)", keyDown), std::string::npos) << log;
    EXPECT_EQ(log.find("PROGRAM END"), std::string::npos) << log;
}

// Both Joy-Cons (joyConMode 2) through Wine's HID class: the program finds each by its ids, sets
// the left one up, then the right one, and walks on the right leg: its SL switches conversion on
// and both lamps show it, W stays down from its first lift until the hold time after the last,
// and its SR ends the run with both lamps put out.
TEST_F(WindowsVmTest, BothJoyConsAreFoundAndTheRightLegWalks) {
    WindowsVmRun run;
    SettingsFile settings{.prsKeyTime = 600, .legUpThreshold = threshold, .debugLog = 1};
    settings.joyConMode = 2;
    boot("both", settings, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0) << "SR on the right Joy-Con ends the run";
    EXPECT_EQ(run.output.find(connectionLost()), std::string::npos) << run.output;

    expectWrites(run, {enableGyro, setDataMode, lampsOff, lamp(7, 0x01), lamp(8, 0x00)});
    const vm::JoyConPart right{.timeline = 1, .traceTag = 0x2007, .buttonsByte = 3, .liftSign = -1};
    const std::vector<Write> writes = vm::writesOf(run.player, right.traceTag);
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const Write& write : writes) bytes.push_back(write.bytes);
    EXPECT_EQ(bytes, (std::vector<std::vector<std::uint8_t>>{subcommandReport(3, 0x40, 0x01),
                                                             subcommandReport(4, 0x03, 0x30), lamp(5, 0x00),
                                                             lamp(6, 0x01), lamp(9, 0x00)}));
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_GE(writes[0].at, run.writes()[2].at) << "the right Joy-Con set up after the left one";
    const std::int64_t start = vm::timelineStartOf(writes);
    EXPECT_GE(writes[3].at, start + vm::holdCompleteOf(run.scenario, 0x20, 1, right));
    EXPECT_GE(writes[4].at, start + vm::holdCompleteOf(run.scenario, 0x10, 1, right));

    const std::vector<std::int64_t> lifts = vm::liftsOf(run.scenario, threshold, right);
    ASSERT_EQ(lifts.size(), 3u);
    expectOnePress(run, "W", lifts[2] - lifts[0] + 600 + reportInterval);

    // Wine's HID class listed both, each under its ids.
    const std::string log = withoutCarriageReturns(run.log);
    for (const char* ids : {"vendor_id:1406\nproduct_id:8198\n", "vendor_id:1406\nproduct_id:8199\n"})
        EXPECT_NE(log.find(ids), std::string::npos) << ids << log;
    EXPECT_NE(log.find("MODE CHANGE(1)\nLEG UP(R)\nKEY DOWN\n"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("KEY UP\nPROGRAM END")) << log;
}

// debugLog 2: the raw packet log holds every standard report that the Joy-Con sent, in order
// and byte for byte, none lost in the HID class's report buffer on the way; the subcommand
// answers ahead of them are passed over.
TEST_F(WindowsVmTest, RawLogHoldsEveryStandardReportThePlayerSent) {
    WindowsVmRun run;
    boot("raw_log", {.prsKeyTime = 600, .legUpThreshold = threshold, .debugLog = 2}, run);
    if (!run.booted) return;
    EXPECT_EQ(run.status, 0);
    const ParseResult<LogContent> read = readLog(withoutCarriageReturns(run.log));
    ASSERT_TRUE(read.ok) << read.line << ": " << read.message;
    ASSERT_EQ(read.value.runs.size(), 1u);
    const std::vector<InputReport>& logged = read.value.runs[0].reports;

    std::vector<std::vector<std::uint8_t>> sent;
    for (const sim::TimelinePoint& point : run.scenario.timelines[0].points)
        if (vm::isStandardReport(point)) sent.push_back(point.bytes);
    ASSERT_EQ(logged.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::vector<std::uint8_t> first48(logged[i].buffer.begin(), logged[i].buffer.begin() + 48);
        EXPECT_EQ(first48, sent[i]) << "report " << i;
        for (std::size_t b = 48; b < logged[i].buffer.size(); ++b) EXPECT_EQ(logged[i].buffer[b], 0) << "report " << i;
    }
}

}  // namespace
