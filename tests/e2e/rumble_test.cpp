// Whole-program runs with rumble = 1: the pulses as the controller receives them (rumble output
// reports, id 0x10), their rhythm and spacing, their stop frames, the key and the lifts around
// them, and the stop at every end. The bytes are written out here, not taken from the program.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.hpp"
#include "sim/calibration_scenario.hpp"
#include "support/rumble_reports.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

using testSupport::Buzz;
using testSupport::PulseHeard;
const Bytes& pulseData = testSupport::pulseRumbleData;
const Bytes& neutralData = testSupport::neutralRumbleData;

Bytes rumbleData(const TraceLine& write) { return testSupport::rumbleDataOf(write.bytes(1)); }

using testSupport::TimedWrite;

// The writes of a trace with their times.
std::vector<TimedWrite> writesOf(const Trace& trace) {
    std::vector<TimedWrite> writes;
    for (const TraceLine& line : trace.ofKind("write")) writes.push_back({line.t, line.bytes(1)});
    return writes;
}

std::vector<PulseHeard> pulsesOf(const Trace& trace) { return testSupport::pulsesOf(writesOf(trace)); }
std::vector<std::string> rhythmsOf(const Trace& trace) { return testSupport::rhythmsOf(writesOf(trace)); }
using testSupport::rhythmOf;

// Every write of the trace is a 49-byte report; the rumble ones carry the pulse data or the
// neutral frame and nothing else. Consecutive packet numbers; never two writes within 25 ms (the
// trace counts whole milliseconds: 24 in T).
void expectSoundWrites(const Trace& trace) {
    const std::vector<TraceLine> writes = trace.ofKind("write");
    for (std::size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(writes[i].text);
        const Bytes bytes = writes[i].bytes(1);
        ASSERT_EQ(bytes.size(), 49u);
        EXPECT_EQ(bytes[1], i % 16);
        if (i > 0) {
            EXPECT_GE(writes[i].t - writes[i - 1].t, 24);
        }
        if (bytes[0] != 0x10) continue;
        const Bytes data(bytes.begin() + 2, bytes.begin() + 10);
        EXPECT_TRUE(data == pulseData || data == neutralData);
        EXPECT_EQ(Bytes(bytes.begin() + 10, bytes.end()), Bytes(39, 0));
    }
}

// Within a buzz the data comes again about every 50 ms, and each buzz is stopped by two neutral
// frames 50 ms apart.
void expectBuzzesResentAndStopped(const Trace& trace) {
    for (const PulseHeard& pulse : pulsesOf(trace)) {
        for (const Buzz& buzz : pulse) {
            SCOPED_TRACE("buzz at " + std::to_string(buzz.start));
            for (std::size_t i = 1; i < buzz.frames.size(); ++i) {
                EXPECT_GE(buzz.frames[i] - buzz.frames[i - 1], 49);
                EXPECT_LT(buzz.frames[i] - buzz.frames[i - 1], 80);
            }
            ASSERT_EQ(buzz.neutrals.size(), 2u);
            EXPECT_GE(buzz.neutrals[1] - buzz.neutrals[0], 49);
        }
    }
}

// Position of the first write whose report begins with these bytes.
std::size_t writePosition(const Trace& trace, const Bytes& begin, std::size_t from = 0) {
    for (std::size_t i = from; i < trace.lines.size(); ++i) {
        if (trace.lines[i].kind != "write") continue;
        const Bytes bytes = trace.lines[i].bytes(1);
        if (bytes.size() >= begin.size() && std::equal(begin.begin(), begin.end(), bytes.begin())) return i;
    }
    return SIZE_MAX;
}

// The subcommands written, as "subcommand argument" pairs.
std::vector<std::pair<int, int>> subcommandsOf(const Trace& trace) {
    std::vector<std::pair<int, int>> commands;
    for (const TraceLine& write : trace.ofKind("write")) {
        const Bytes bytes = write.bytes(1);
        if (bytes[0] == 0x01) commands.emplace_back(bytes[10], bytes[11]);
    }
    return commands;
}

// One report every 15 ms. Conversion on at 5-105 (one pulse; a lift at 110 falls in it and is
// not taken), a lift at 151 presses W for a second, the battery low at 152 while W is down (its
// three pulses wait for W to come up), then SR ends the run (one long pulse before the lamp goes
// out) while the battery is critical: told on the console, but only the first warning is felt.
const std::string walkWithPulses =
    sim::leftJoyCon() +
    "report count=5\n" +
    sim::switchOn() +
    "report count=4\n" +
    sim::lift() +  // 110
    "report count=40\n" +
    sim::lift() +  // 151
    "report battery=0x40 count=121\n"  // 152-272
    "report buttons=0x10 battery=0x20 count=101\n";

TEST(RumblingProgram, PulsesTellConversionTheBatteryAndTheEnd) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 1000, .rumble = 1}.text());
    box.writeScenario(walkWithPulses);
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    const Trace& trace = run.trace;
    expectSoundWrites(trace);
    expectBuzzesResentAndStopped(trace);
    EXPECT_EQ(rhythmsOf(trace), (std::vector<std::string>{"S", "SSS", "L"}));
    // The initialization with the motor switched on, its 100 ms pause kept; the lamp on and off.
    EXPECT_EQ(subcommandsOf(trace),
              (std::vector<std::pair<int, int>>{{0x40, 1}, {0x03, 0x30}, {0x30, 0}, {0x48, 1}, {0x30, 1}, {0x30, 0}}));
    const std::vector<TraceLine> writes = trace.ofKind("write");
    EXPECT_GE(writes[3].t - writes[2].t, 99);

    // W went down at the lift after the pulse, not at the one in it; the battery's pulses waited for W.
    const std::vector<TraceLine> keys = trace.ofKind("sendinput");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_GT(position(trace.find("sendinput")), position(trace.delivery(151)));
    const std::vector<PulseHeard> pulses = pulsesOf(trace);
    ASSERT_EQ(pulses.size(), 3u);
    EXPECT_GE(pulses[1].front().start, keys[1].t);
    EXPECT_GT(pulses[0].front().start, trace.lines[position(trace.delivery(105))].t);
    // The long pulse after SR's hold, and the lamp out after its neutral frames, then the close.
    EXPECT_GT(pulses[2].front().start, trace.lines[position(trace.delivery(373))].t);
    const std::size_t lampOff = writePosition(trace, {0x01}, position(trace.delivery(373)));
    EXPECT_GT(lampOff, position(trace.find("write", position(trace.delivery(373)))));
    EXPECT_EQ(trace.lines[lampOff - 1].kind, "write");
    EXPECT_EQ(rumbleData(trace.lines[lampOff - 1]), neutralData);
    EXPECT_EQ(trace.lines.back().kind, "close");
    EXPECT_EQ(missingInOrder(run.out, {texts::batteryLow, texts::batteryCritical}), "") << run.out;
}

// Without rumble, or with rumble = 0, the same run writes what it always did: the initialization,
// the lamp on and the lamp off, and no rumble report.
TEST(RumblingProgram, WithoutRumbleNothingNewIsWritten) {
    for (const std::optional<int> rumble : {std::optional<int>{}, std::optional<int>{0}}) {
        SCOPED_TRACE(rumble ? "rumble = 0" : "no rumble line");
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 1000, .rumble = rumble}.text());
        box.writeScenario(walkWithPulses);
        const RunResult run = box.run(Program::simulated);
        EXPECT_RUN(run, 0);
        const std::vector<TraceLine> writes = run.trace.ofKind("write");
        ASSERT_EQ(writes.size(), 5u);
        const Bytes expected[] = {subcommandReport(0, 0x40, 0x01), subcommandReport(1, 0x03, 0x30),
                                  subcommandReport(2, 0x30, 0x00), subcommandReport(3, 0x30, 0x01),
                                  subcommandReport(4, 0x30, 0x00)};
        for (std::size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i].bytes(1), expected[i]);
        // The lamp goes on right after the 101st report of the SL hold, as it always has.
        EXPECT_LT(position(run.trace.find("write", position(run.trace.delivery(105)))), position(run.trace.delivery(106)));
    }
}

TEST(RumblingProgram, ARumbleValueAboveOneIsRefused) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.rumble = 2}.text());
    box.writeScenario(walkWithPulses);
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 1);
    EXPECT_NE(run.out.find("setting.cfg: Incorrect rumble value.\n"), std::string::npos) << run.out;
    EXPECT_FALSE(run.trace.find("write"));
}

// Conversion switched on and at once off again: the two short pulses of "off" come after the one of "on".
// An end from outside while "off" plays: its buzz stopped at once by the two neutral frames and
// nothing more played. Ctrl+Z stops it before the process stops.
TEST(RumblingProgram, AnEndWhileAPulsePlaysStopsItWithTheNeutralFrames) {
    const struct {
        int signal;
        const char* name;
        int status;
    } ends[] = {{SIGINT, "SIGINT", -SIGINT}, {SIGTERM, "SIGTERM", -SIGTERM}, {SIGHUP, "SIGHUP", -SIGHUP},
                {SIGTSTP, "SIGTSTP", -SIGTERM}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.rumble = 1}.text());
        box.writeScenario(sim::leftJoyCon() + "interval 0\n" + sim::switchOn() + "report\n" + sim::switchOn() +
                          "interval 15\nreport count=2000\n");
        std::size_t framesWhileStopped = 0;
        bool stopped = false;
        const RunResult run = box.run(Program::simulated, 20s, [&](int pid) {
            // The first buzz of "off" has begun: "on" has three frames of pulse data.
            const auto pulseFrames = [&] {
                std::size_t frames = 0;
                for (const TraceLine& write : box.traceSoFar().ofKind("write"))
                    frames += rumbleData(write) == pulseData ? 1 : 0;
                return frames;
            };
            if (!waitUntil([&] { return pulseFrames() >= 4; })) return;
            kill(pid, end.signal);
            if (end.signal != SIGTSTP) return;
            stopped = waitUntil([&] {
                std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
                std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
                return text.find(") T ") != std::string::npos;
            });
            framesWhileStopped = box.traceSoFar().ofKind("write").size();
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(box.traceSoFar().ofKind("write").size(), framesWhileStopped);
            kill(pid, SIGCONT);
            kill(pid, SIGTERM);
        });
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, end.status) << run.out << run.err;
        const Trace& trace = run.trace;
        expectSoundWrites(trace);
        const std::vector<PulseHeard> pulses = pulsesOf(trace);
        ASSERT_EQ(pulses.size(), 2u);
        EXPECT_EQ(rhythmOf(pulses[0]), "S");
        ASSERT_EQ(pulses[1].size(), 1u);  // "off" cut in its first buzz
        EXPECT_EQ(pulses[1][0].neutrals.size(), 2u);
        EXPECT_LT(pulses[1][0].end - pulses[1][0].start, 149);
        if (end.signal == SIGTSTP) {
            EXPECT_TRUE(stopped);
            // Stopped only once the motor was: nothing written while stopped, the neutral frames before.
            const std::vector<TraceLine> writes = trace.ofKind("write");
            ASSERT_GE(writes.size(), framesWhileStopped);
            ASSERT_GT(framesWhileStopped, 0u);
            EXPECT_EQ(rumbleData(writes[framesWhileStopped - 1]), neutralData);
        }
        // The neutral frames last (the lamp is out already, conversion being off), then the close.
        const std::vector<TraceLine> writes = trace.ofKind("write");
        ASSERT_GE(writes.size(), 2u);
        EXPECT_EQ(rumbleData(writes.back()), neutralData);
        EXPECT_EQ(rumbleData(writes[writes.size() - 2]), neutralData);
        EXPECT_EQ(trace.lines.back().kind, "close");
    }
}

// A controller that rejoins (autoReconnect): its new initialization switches the motor on again,
// and a long and a short pulse say it is back.
TEST(RumblingProgram, ARejoinedControllerIsFelt) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.autoReconnect = 1, .rumble = 1}.text());
    box.writeScenario(sim::leftJoyCon() + "report count=20\ndisconnect\nreappear 300\nreport count=100\n" +
                      sim::srHold());
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    expectBuzzesResentAndStopped(run.trace);
    EXPECT_EQ(rhythmsOf(run.trace), (std::vector<std::string>{"LS", "L"}));
    std::size_t vibrationOn = 0;
    for (const auto& [command, argument] : subcommandsOf(run.trace)) vibrationOn += command == 0x48 && argument == 1;
    EXPECT_EQ(vibrationOn, 2u);
}

// The calibration: one pulse as each phase's countdown begins, two as its reading ends (the jog
// skipped by SR too), none while a phase is read; the last played out before the lamps go out.
TEST(RumblingProgram, TheCalibrationsPhasesAreFelt) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.rumble = 1}.text());
    box.writeScenario(sim::calibrationScenario(true));
    const RunResult run = box.run(Program::simulated, 90s, {}, Launch{.arguments = {"--calibrate"}, .input = "n\n"});
    EXPECT_RUN(run, 0);
    const Trace& trace = run.trace;
    expectSoundWrites(trace);
    expectBuzzesResentAndStopped(trace);
    EXPECT_EQ(rhythmsOf(trace), (std::vector<std::string>{"S", "SS", "S", "SS", "S", "SS"}));
    // Each phase's lamp, then its start pulse; the lamps out after the last pulse's neutral frames.
    const std::vector<PulseHeard> pulses = pulsesOf(trace);
    ASSERT_EQ(pulses.size(), 6u);
    std::vector<std::int64_t> lamps;
    for (const TraceLine& write : trace.ofKind("write")) {
        const Bytes bytes = write.bytes(1);
        if (bytes[0] == 0x01 && bytes[10] == 0x30) lamps.push_back(write.t);
    }
    ASSERT_EQ(lamps.size(), 5u);  // off at the initialization, three phases, off at the end
    for (std::size_t phase = 0; phase < 3; ++phase) {
        SCOPED_TRACE(phase);
        EXPECT_GE(pulses[2 * phase].front().start - lamps[1 + phase], 24);
        // The phase read 3 s after its lamp: its start pulse is over long before.
        EXPECT_LT(pulses[2 * phase].back().neutrals.back() + 100, lamps[1 + phase] + 3000);
    }
    EXPECT_GT(lamps[4], pulses[5].back().neutrals.back());
}

}  // namespace
}  // namespace e2e
