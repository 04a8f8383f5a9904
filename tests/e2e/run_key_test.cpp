// Whole-program runs of a walk that speeds up to a jog and slows down again: Left Shift, the run
// key, held while the strides come within runKeyTime of each other, from the second in a row.

#include <gtest/gtest.h>

#include "harness.hpp"

namespace e2e {
namespace {

// One key event as the trace shows it: "W down", "SHIFT up".
std::string keyEvent(const TraceLine& line) {
    const std::string vk = line.named("vk");
    const std::string name = vk == "0x57" ? "W" : vk == "0xa0" ? "SHIFT" : vk;
    const std::string flags = line.named("flags");
    return name + (flags == "0x0" ? " down" : flags == "0x2" ? " up" : " flags " + flags);
}

RunResult jog(Sandbox& box, int runKeyTime) {
    box.writeFile("setting.cfg",
                  SettingsFile{.prsKeyTime = 1225, .debugDisplay = 1, .runKeyTime = runKeyTime}.text());
    box.useScenario("jog.scn");
    return box.run(Program::simulated);
}

// The line of the key event that follows the line `after`.
std::size_t nextKeyEvent(const Trace& trace, std::size_t after) { return position(trace.find("sendinput", after + 1)); }

TEST(SimulatedProgram, JoggingHoldsTheRunKeyDown) {
    Sandbox box;
    const RunResult run = jog(box, 775);
    EXPECT_RUN(run, 0);
    const Trace& trace = run.trace;
    std::vector<std::string> events;
    for (const TraceLine& line : trace.ofKind("sendinput")) events.push_back(keyEvent(line));
    EXPECT_EQ(events, (std::vector<std::string>{"W down", "SHIFT down", "SHIFT up", "W up", "W down", "SHIFT down",
                                                "SHIFT up", "W up"}));
    for (const TraceLine& line : trace.ofKind("sendinput")) {
        if (line.named("vk") == "0xa0") {
            EXPECT_EQ(line.named("scan"), "0x2a") << line.text;
        }
    }

    // W at the first lift; Shift at the lift that ends the second stride in a row within 775 ms,
    // right after its report, and up once 775 ms have passed since the last stride began (a lift
    // 300 ms into a stride begins none), between two reports.
    const std::size_t wDown = nextKeyEvent(trace, 0);
    EXPECT_GT(wDown, position(trace.delivery(102)));
    EXPECT_LT(wDown, position(trace.delivery(103)));
    const std::size_t shiftDown = nextKeyEvent(trace, wDown);
    EXPECT_GT(shiftDown, position(trace.delivery(146)));
    EXPECT_LT(shiftDown, position(trace.delivery(147)));
    const std::size_t shiftUp = nextKeyEvent(trace, shiftDown);
    EXPECT_GT(shiftUp, position(trace.delivery(173)));
    EXPECT_LT(shiftUp, position(trace.delivery(174)));
    const std::size_t lastStride = position(trace.delivery(158));
    ASSERT_LT(lastStride, trace.lines.size());
    EXPECT_GE(trace.lines[shiftUp].t - trace.lines[lastStride].t, 774);  // whole milliseconds
    // The walking lift after it presses nothing; W comes up with the hold time.
    const std::size_t wUp = nextKeyEvent(trace, shiftUp);
    EXPECT_GT(wUp, position(trace.delivery(202)));
    EXPECT_LT(wUp, position(trace.delivery(203)));

    // SR while jogging: Shift up, then W up, then the lamp goes out.
    const std::size_t secondShiftDown = nextKeyEvent(trace, nextKeyEvent(trace, wUp));
    EXPECT_GT(secondShiftDown, position(trace.delivery(233)));
    const std::size_t srShiftUp = nextKeyEvent(trace, secondShiftDown);
    EXPECT_GT(srShiftUp, position(trace.delivery(334)));
    EXPECT_LT(nextKeyEvent(trace, srShiftUp), position(trace.find("write", srShiftUp)));

    EXPECT_EQ(missingInOrder(run.out, {"DEBUG:LEG UP\nDEBUG:KEY DOWN\n", "DEBUG:LEG UP\nDEBUG:RUN KEY DOWN\n",
                                       "DEBUG:RUN KEY UP\n", "DEBUG:KEY UP\n", "DEBUG:KEY DOWN\n",
                                       "DEBUG:RUN KEY DOWN\n", "DEBUG:RUN KEY UP\nDEBUG:KEY UP\nDEBUG:PROGRAM END"}),
              "")
        << run.out;
}

// Without runKeyTime the same jog only walks: W alone, exactly as a program without a run key.
TEST(SimulatedProgram, JoggingWithoutRunKeyTimeOnlyWalks) {
    Sandbox box;
    const RunResult run = jog(box, 0);
    EXPECT_RUN(run, 0);
    std::vector<std::string> events;
    for (const TraceLine& line : run.trace.ofKind("sendinput")) events.push_back(keyEvent(line));
    EXPECT_EQ(events, (std::vector<std::string>{"W down", "W up", "W down", "W up"}));
    for (const TraceLine& line : run.trace.ofKind("mapvk")) EXPECT_EQ(line.fields[0], "0x57") << line.text;
    EXPECT_EQ(run.out.find("RUN KEY"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace e2e
