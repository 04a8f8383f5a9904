// Whole-program runs with gamepadMode 1: the virtual gamepad's left stick follows the pace of a
// walk that speeds up to a jog and stops, no key is pressed, and every end of the run (SR, a lost
// controller, a signal) centres the stick first.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "harness.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr int reportMs = 10;

// Conversion on (reports 0-100, 101 lets SL go), a pause in which the program reads them all,
// then a lift at the start of each stride, one report every 10 ms, and `rest` reports after the
// last lift.
struct PacedWalk {
    std::string scenario;
    std::vector<int> lifts;  // the lifts' report indexes
};

PacedWalk pacedWalk(const std::vector<int>& stridesMs, int rest) {
    PacedWalk walk;
    walk.scenario = sim::leftJoyCon() + "interval 0\n" + sim::switchOn() + "report\nwait 300\ninterval " +
                    std::to_string(reportMs) + "\n";
    int index = 102;
    auto liftAt = [&] {
        walk.scenario += sim::lift();
        walk.lifts.push_back(index++);
    };
    liftAt();
    for (int stride : stridesMs) {
        const int between = stride / reportMs - 1;
        walk.scenario += "report count=" + std::to_string(between) + "\n";
        index += between;
        liftAt();
    }
    walk.scenario += "report count=" + std::to_string(rest) + "\n";
    return walk;
}

struct StickLine {
    std::size_t at;  // position in the trace
    std::int64_t t;
    int value;
};

std::vector<StickLine> stickLines(const Trace& trace) {
    std::vector<StickLine> lines;
    for (std::size_t i = 0; i < trace.lines.size(); ++i) {
        const TraceLine& line = trace.lines[i];
        if (line.kind == "gamepad" && line.fields.size() == 2 && line.fields[0] == "y")
            lines.push_back({i, line.t, std::stoi(line.fields[1])});
    }
    return lines;
}

// The stick's value in effect just before trace position `at`.
int valueBefore(const std::vector<StickLine>& lines, std::size_t at) {
    int value = 0;
    for (const StickLine& line : lines) {
        if (line.at >= at) break;
        value = line.value;
    }
    return value;
}

// Every line changes the value, within the axis's forward half; no key is pressed.
void expectOnlyStickChanges(const Trace& trace, const std::vector<StickLine>& lines) {
    EXPECT_FALSE(trace.find("sendinput")) << "a key event in gamepad mode";
    EXPECT_FALSE(trace.find("mapvk"));
    int previous = 0;
    for (const StickLine& line : lines) {
        EXPECT_NE(line.value, previous) << "at " << line.t;
        EXPECT_GE(line.value, -32767);
        EXPECT_LE(line.value, 0);
        previous = line.value;
    }
}

SettingsFile gamepadSettings(int prsKeyTime = 1000) {
    return SettingsFile{.prsKeyTime = prsKeyTime, .debugDisplay = 1, .gamepadMode = 1};
}

TEST(SimulatedProgram, TheStickFollowsAWalkThatSpeedsUpToAJogAndStops) {
    Sandbox box;
    box.writeFile("setting.cfg", gamepadSettings().text());
    // Three walking strides, four jogging ones, then standing still until the hold has passed.
    const PacedWalk walk = pacedWalk({920, 920, 920, 550, 550, 550, 550}, 150);
    box.writeScenario(walk.scenario + "interval 0\n" + sim::srHold());
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    const Trace& trace = run.trace;
    const std::vector<StickLine> lines = stickLines(trace);
    ASSERT_GE(lines.size(), 4u);
    expectOnlyStickChanges(trace, lines);

    // The first lift: a ramp up, not a jump, to about half within 150 ms.
    EXPECT_GT(lines[0].at, position(trace.delivery(walk.lifts[0])));
    EXPECT_GT(lines[0].value, -3000);
    std::size_t half = 0;
    while (half < lines.size() && lines[half].value > -15500) ++half;
    ASSERT_LT(half, lines.size());
    EXPECT_LE(lines[half].t - lines[0].t, 150);
    // Walking: about half; the jog's first stride pushes it all the way.
    for (int i : {1, 2, 3, 4}) {
        const int value = valueBefore(lines, position(trace.delivery(walk.lifts[i])));
        EXPECT_LE(value, -15500) << "before lift " << i;
        EXPECT_GE(value, -17500) << "before lift " << i;
    }
    for (int i : {5, 6, 7}) EXPECT_LE(valueBefore(lines, position(trace.delivery(walk.lifts[i]))), -32000) << i;

    // Standing still: back to the centre when the key would have come up (prsKeyTime after the
    // last lift), over at most 150 ms, through values between.
    const std::size_t lastLift = position(trace.delivery(walk.lifts.back()));
    ASSERT_LT(lastLift, trace.lines.size());
    std::size_t down = 0;
    while (down < lines.size() && (lines[down].at < lastLift || lines[down].value < -32000)) ++down;
    ASSERT_LT(down + 1, lines.size());
    EXPECT_GE(lines[down].t - trace.lines[lastLift].t, 1000);
    EXPECT_GT(lines[down].value, -32767);
    EXPECT_LT(lines[down].value, 0);
    EXPECT_EQ(lines.back().value, 0);
    EXPECT_LE(lines.back().t - lines[down].t, 150);
    EXPECT_LT(lines.back().at, position(trace.delivery(walk.lifts.back() + 150)));

    // The events and the lamp as in key mode.
    EXPECT_EQ(missingInOrder(run.out, {"DEBUG:LEG UP\nDEBUG:KEY DOWN\n", "DEBUG:KEY UP\n", "DEBUG:PROGRAM END"}), "")
        << run.out;
    const std::vector<std::uint8_t> lampOut = trace.ofKind("write").back().bytes(1);
    ASSERT_GE(lampOut.size(), 12u);
    EXPECT_EQ(lampOut[10], 0x30);
    EXPECT_EQ(lampOut[11], 0x00);
}

// An end while the stick is pushed: the stick at the centre in one step, before the lamp goes out
// and before the controller is closed.
struct EndCase {
    const char* name;
    std::string ending;  // scenario lines after a jog
    int status;
    int signal = 0;  // sent once the jog's reports have come
};

TEST(SimulatedProgram, EveryEndCentresTheStickFirst) {
    const std::vector<EndCase> cases = {
        {"SR", "interval 0\n" + sim::srHold(), 0},
        {"unplug", "disconnect\n", 1},
        {"SIGTERM", "report count=3000\n", -SIGTERM, SIGTERM},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.writeFile("setting.cfg", gamepadSettings(60000).text());
        const PacedWalk walk = pacedWalk({550, 550, 550}, 20);
        box.writeScenario(walk.scenario + c.ending);
        const RunResult run = box.run(Program::simulated, 20s, [&](int pid) {
            if (c.signal == 0) return;
            EXPECT_TRUE(waitUntil([&] { return box.traceSoFar().delivery(walk.lifts.back() + 20).has_value(); }));
            kill(pid, c.signal);
        });
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        const Trace& trace = run.trace;
        const std::vector<StickLine> lines = stickLines(trace);
        ASSERT_GE(lines.size(), 2u);
        expectOnlyStickChanges(trace, lines);
        EXPECT_EQ(lines.back().value, 0);
        EXPECT_LE(lines[lines.size() - 2].value, -32000);
        EXPECT_GT(lines.back().at, position(trace.delivery(walk.lifts.back())));
        EXPECT_LT(lines.back().at, position(trace.find("close")));
        if (c.status != 1) {
            EXPECT_LT(lines.back().at, position(trace.find("write", lines.back().at)));  // the lamp out
        } else {
            EXPECT_GT(lines.back().at, position(trace.find("lost")));
        }
    }
}

// autoReconnect: the stick centred at the loss, and after the controller is back the first lift
// is a first step again, a walk's ramp to half whatever the pace before the loss.
TEST(SimulatedProgram, AfterAReconnectionTheStickStartsFromAWalk) {
    Sandbox box;
    SettingsFile settings = gamepadSettings(60000);
    settings.autoReconnect = 1;
    box.writeFile("setting.cfg", settings.text());
    const PacedWalk walk = pacedWalk({550, 550}, 20);
    box.writeScenario(walk.scenario + "disconnect\nreappear 300\ninterval 10\nreport count=5\n" + sim::lift() +
                      "report count=30\ninterval 0\n" + sim::srHold());
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    const std::vector<StickLine> lines = stickLines(run.trace);
    expectOnlyStickChanges(run.trace, lines);
    const std::size_t lost = position(run.trace.find("lost"));
    EXPECT_LE(valueBefore(lines, lost), -32000);
    std::size_t after = 0;
    while (after < lines.size() && lines[after].at < lost) ++after;
    ASSERT_LT(after + 1, lines.size());
    EXPECT_EQ(lines[after].value, 0);
    EXPECT_LT(lines[after].at, position(run.trace.find("enumerate", lost)));
    EXPECT_GT(lines[after + 1].value, -3000);  // the new first step ramps up from the centre
    int lowest = 0;
    for (std::size_t i = after; i < lines.size(); ++i) lowest = std::min(lowest, lines[i].value);
    EXPECT_EQ(lowest, -16384);
    EXPECT_EQ(lines.back().value, 0);
}

// gamepadMode 0 is the keys as before: W down and up, no stick.
TEST(SimulatedProgram, GamepadModeZeroPressesTheKeys) {
    Sandbox box;
    SettingsFile settings = gamepadSettings();
    settings.gamepadMode = 0;
    box.writeFile("setting.cfg", settings.text());
    box.writeScenario(pacedWalk({920}, 150).scenario + "interval 0\n" + sim::srHold());
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    EXPECT_EQ(run.trace.ofKind("sendinput").size(), 2u);
    EXPECT_FALSE(run.trace.find("gamepad"));
}

}  // namespace
}  // namespace e2e
