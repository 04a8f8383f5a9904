// Whole-program runs with a controller that comes and goes: one that stops sending standard
// reports and is initialized again, and with autoReconnect one that appears late, one that is
// lost and comes back, and the clean ends while the program waits for it.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "harness.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

std::size_t occurrences(std::string_view text, std::string_view piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

// The start-up events of one connection, as the event log holds them.
constexpr std::string_view connectionEvents =
    "JOY_CON FOUND!!\nDEVICE OPEN\nINIT START\nGYRO ENABLING\nDATA MODE CHANGE\nLAMP OFF\n";

// --- A controller that stops sending standard reports ------------------------------------------

// Conversion on, then simple reports only (id 0x3F, every 15 ms) for a while, then standard
// reports again with a lift (report 107 + simple), and SR.
std::string simpleReportsFor(int simple) {
    return sim::leftJoyCon() +
           "interval 0\n" +
           sim::switchOn() +  // 0-100: conversion on, the lamp lit
           "report\n"                         // 101: the last standard report before the spell
           "interval 15\n"
           "report id=0x3f count=" + std::to_string(simple) + "\n"
           "report count=5\n" +
           sim::lift() +
           "report count=3\n"
           "interval 0\n" +
           sim::srHold();
}

// A second without a standard report: the motion sensor and the report mode again, with their
// pauses, then the lamp as it was; at most every 3 s. Shorter spells change nothing, and the
// lift after the spell presses W.
TEST(SimulatedProgram, AControllerWithoutStandardReportsIsInitializedAgain) {
    const struct {
        int simple;
        int reinitializations;
    } cases[] = {{50, 0}, {133, 1}, {300, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.simple) + " simple reports");
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 60000, .debugDisplay = 1, .debugLog = 1}.text());
        box.writeScenario(simpleReportsFor(c.simple));
        const RunResult run = box.run(Program::simulated);
        EXPECT_RUN(run, 0);
        const Trace& trace = run.trace;

        std::vector<std::vector<std::uint8_t>> expected = {
            subcommandReport(0, 0x40, 0x01), subcommandReport(1, 0x03, 0x30), subcommandReport(2, 0x30, 0x00),
            subcommandReport(3, 0x30, 0x01)};
        for (int r = 0; r < c.reinitializations; ++r) {
            const auto packet = static_cast<std::uint8_t>(4 + 3 * r);
            expected.push_back(subcommandReport(packet, 0x40, 0x01));
            expected.push_back(subcommandReport(packet + 1, 0x03, 0x30));
            expected.push_back(subcommandReport(packet + 2, 0x30, 0x01));
        }
        expected.push_back(subcommandReport(static_cast<std::uint8_t>(expected.size()), 0x30, 0x00));
        const std::vector<TraceLine> writes = trace.ofKind("write");
        ASSERT_EQ(writes.size(), expected.size());
        for (std::size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i].bytes(1), expected[i]) << i;

        const std::size_t lastStandard = position(trace.delivery(101));
        ASSERT_LT(lastStandard, trace.lines.size());
        for (int r = 0; r < c.reinitializations; ++r) {
            const std::size_t first = 4 + 3 * static_cast<std::size_t>(r);
            // The trace's milliseconds and the program's clock may round apart by one.
            EXPECT_GE(writes[first].t - trace.lines[lastStandard].t, 999 + 3000 * r);
            if (r > 0) {
                EXPECT_GE(writes[first].t - writes[first - 3].t, 2999);
            }
            EXPECT_GE(writes[first + 1].t - writes[first].t, 99);
            EXPECT_GE(writes[first + 2].t - writes[first + 1].t, 99);
        }

        const std::vector<TraceLine> keys = trace.ofKind("sendinput");
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_GT(position(trace.find("sendinput")), position(trace.delivery(107 + c.simple)));
        const auto reinitialized = static_cast<std::size_t>(c.reinitializations);
        EXPECT_EQ(occurrences(box.logText(), "CONTROLLER SILENT, INITIALIZING AGAIN\n"), reinitialized);
        EXPECT_EQ(occurrences(run.out, "DEBUG:CONTROLLER SILENT, INITIALIZING AGAIN\n"), reinitialized);
    }
}

// A lift and then silence: the watchdog initializes the controller again a second after the
// lift and every 3 s after that, and the loop goes on meanwhile: W comes up within 2 ms of its
// time whether the time falls before, at, inside or after a re-initialization's pauses.
TEST(SimulatedProgram, TheKeyComesUpOnTimeThroughTheReinitializations) {
    for (const int prsKeyTime : {500, 999, 1000, 1100, 3900, 4100}) {
        SCOPED_TRACE("prsKeyTime " + std::to_string(prsKeyTime));
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = prsKeyTime}.text());
        box.writeScenario(sim::leftJoyCon() + "interval 0\n" + sim::switchOn() + "report\n" +
                          sim::lift() +  // 102: W down, then nothing more
                          "wait 20000\n"
                          "report\n");
        const RunResult run = box.run(Program::simulated, 20s, [&](int pid) {
            waitUntil([&] { return box.traceSoFar().ofKind("sendinput").size() == 2; });
            kill(pid, SIGTERM);
        });
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, -SIGTERM) << run.out << run.err;
        const Trace& trace = run.trace;
        const std::vector<TraceLine> keys = trace.ofKind("sendinput");
        ASSERT_EQ(keys.size(), 2u);
        ASSERT_EQ(keys[1].named("flags"), "0x2");
        // Up at the first clock reading past prsKeyTime; the trace and the clock may round apart by one.
        const std::int64_t late = keys[1].t - keys[0].t - prsKeyTime;
        EXPECT_GE(late, 0);
        EXPECT_LE(late, 3);
        // Every re-initialization begun before the key came up was there, whole or under way.
        const std::vector<TraceLine> writes = trace.ofKind("write");
        const std::size_t begun = prsKeyTime >= 4000 ? 2 : prsKeyTime >= 1000 ? 1 : 0;
        for (std::size_t r = 0; r < begun; ++r) {
            ASSERT_LT(4 + 3 * r, writes.size());
            EXPECT_EQ(writes[4 + 3 * r].bytes(1), subcommandReport(static_cast<std::uint8_t>(4 + 3 * r), 0x40, 0x01));
            EXPECT_GE(writes[4 + 3 * r].t - trace.lines[position(trace.delivery(102))].t, 999 + 3000 * static_cast<std::int64_t>(r));
        }
    }
}

// --- autoReconnect -----------------------------------------------------------------------------

// Conversion on, a lift (102) and SR.
const std::string liftAndEnd =
    "interval 0\n" +
    sim::switchOn() +
    "report\n" +
    sim::lift() +
    "report count=3\n" +
    sim::srHold();

// No Joy-Con(L) at start: the program says once that it waits, enumerates again every second
// (each list freed; an empty one is none), and goes on as usual once the controller is listed.
TEST(SimulatedProgram, WithAutoReconnectWaitsForAControllerConnectedLate) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 60000, .autoReconnect = 1}.text());
    box.writeScenario(sim::leftJoyCon() + "appear 3000\n" + liftAndEnd);
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    std::vector<std::string_view> console = startupTexts();
    console.push_back(texts::waiting);
    EXPECT_EQ(missingInOrder(run.out, console), "") << run.out;
    EXPECT_EQ(occurrences(run.out, texts::waiting), 1u);
    EXPECT_EQ(run.out.find(texts::notFound), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(texts::connected), std::string::npos) << run.out;

    const Trace& trace = run.trace;
    const std::vector<TraceLine> enumerations = trace.ofKind("enumerate");
    ASSERT_GE(enumerations.size(), 4u);
    for (std::size_t i = 0; i + 1 < enumerations.size(); ++i) EXPECT_EQ(enumerations[i].fields[0], "0") << i;
    EXPECT_EQ(enumerations.back().fields[0], "1");
    EXPECT_GE(enumerations.back().t, 3000);
    for (std::size_t i = 1; i < enumerations.size(); ++i) {
        EXPECT_GE(enumerations[i].t - enumerations[i - 1].t, 1000) << i;
        EXPECT_LE(enumerations[i].t - enumerations[i - 1].t, 1500) << i;
    }
    const std::size_t opened = position(trace.find("open"));
    ASSERT_LT(opened, trace.lines.size());
    ASSERT_GE(opened, 1u);
    EXPECT_EQ(trace.lines[opened - 1].text, "enumerate 1");
    EXPECT_EQ(trace.lines[opened].text, "open 0x057e 0x2006 ok");
    EXPECT_EQ(trace.lines[opened + 1].kind, "free");
    EXPECT_EQ(trace.ofKind("write").size(), 5u);
    EXPECT_GT(position(trace.find("sendinput")), position(trace.delivery(102)));
    EXPECT_EQ(trace.ofKind("sendinput").size(), 2u);
}

// The controller is lost while W is down and comes back 2 s later: W up at the loss, the loss
// told, the old handle closed, the wait, then the controller opened and initialized again, the
// lamp lit again for conversion that stayed on, and the next lift presses W.
std::string lostAndBack() {
    return sim::leftJoyCon() +
           "interval 0\n" +
           sim::switchOn() +  // 0-100: conversion on
           "report\n" +  // 101
           sim::lift() +  // 102: lift, W down
           "report count=3\n"                 // 103-105
           "wait 300\n"
           "disconnect\n"
           "reappear 2000\n"
           "interval 15\n"
           "report count=10\n" +  // 106-115
           sim::lift() +  // 116: lift, W down again
           "report count=3\n"                 // 117-119
           "interval 0\n" +
           sim::srHold();  // 120-220: SR ends the run
}

TEST(SimulatedProgram, WithAutoReconnectALostControllerIsConnectedAgain) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 60000, .debugLog = 1, .autoReconnect = 1}.text());
    box.writeScenario(lostAndBack());
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    EXPECT_EQ(missingInOrder(run.out, {texts::connectionLost, texts::waiting, texts::connected}), "") << run.out;
    EXPECT_EQ(occurrences(run.out, texts::waiting), 1u);
    EXPECT_EQ(occurrences(run.out, texts::connected), 1u);

    const Trace& trace = run.trace;
    const std::size_t lost = position(trace.find("lost"));
    ASSERT_LT(lost, trace.lines.size());
    const std::vector<TraceLine> keys = trace.ofKind("sendinput");
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[1].named("flags"), "0x2");
    const std::size_t firstUp = position(trace.find("sendinput", position(trace.find("sendinput")) + 1));
    const std::size_t closed = position(trace.find("close", lost));
    EXPECT_LT(lost, firstUp);
    EXPECT_LT(firstUp, closed);

    const std::size_t reopened = position(trace.find("open", closed));
    ASSERT_LT(reopened, trace.lines.size());
    EXPECT_EQ(trace.lines[reopened].text, "open 0x057e 0x2006 ok");
    EXPECT_GE(trace.lines[reopened].t - trace.lines[lost].t, 2000 - 300);
    for (std::size_t i = closed; i < reopened; ++i) {
        if (trace.lines[i].kind != "enumerate") continue;
        EXPECT_EQ(trace.lines[i].fields[0], i + 1 == reopened ? "1" : "0") << i;
    }

    std::vector<TraceLine> after;
    for (std::size_t i = reopened; i < trace.lines.size(); ++i)
        if (trace.lines[i].kind == "write") after.push_back(trace.lines[i]);
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0].bytes(1), subcommandReport(4, 0x40, 0x01));
    EXPECT_EQ(after[1].bytes(1), subcommandReport(5, 0x03, 0x30));
    EXPECT_EQ(after[2].bytes(1), subcommandReport(6, 0x30, 0x00));
    EXPECT_EQ(after[3].bytes(1), subcommandReport(7, 0x30, 0x01));  // conversion still on
    EXPECT_EQ(after[4].bytes(1), subcommandReport(8, 0x30, 0x00));  // SR: the lamp out
    EXPECT_GE(after[1].t - after[0].t, 100);
    EXPECT_GE(after[2].t - after[1].t, 100);

    const std::size_t secondDown = position(trace.find("sendinput", closed));
    EXPECT_GT(secondDown, position(trace.delivery(116)));
    EXPECT_LT(secondDown, position(trace.delivery(117)));
    EXPECT_EQ(keys[2].named("flags"), "0x0");
    EXPECT_EQ(keys[3].named("flags"), "0x2");
    EXPECT_EQ(trace.lines.back().kind, "close");

    const std::string log = box.logText();
    EXPECT_EQ(occurrences(log, connectionEvents), 2u) << log;
    EXPECT_EQ(occurrences(log, "LOOP STARTING\n"), 2u) << log;
    EXPECT_EQ(occurrences(log, "MODE CHANGE(1)\n"), 1u) << log;
    EXPECT_EQ(missingInOrder(log, {"KEY DOWN\n", "KEY UP\n", connectionEvents, "LOOP STARTING\n", "LEG UP\nKEY DOWN\n",
                                   "KEY UP\n"}),
              "")
        << log;
    EXPECT_TRUE(log.ends_with("\nPROGRAM END")) << log;
}

// autoReconnect 0, as in a file without it: the loss ends the run with 1, and the controller
// that comes back is not looked for.
TEST(SimulatedProgram, WithoutAutoReconnectALostControllerEndsTheRun) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 60000, .autoReconnect = 0}.text());
    box.writeScenario(lostAndBack());
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 1);
    EXPECT_TRUE(run.out.ends_with(texts::connectionLost)) << run.out;
    EXPECT_EQ(run.trace.ofKind("enumerate").size(), 1u);
    EXPECT_EQ(run.trace.ofKind("open").size(), 1u);
    EXPECT_EQ(run.trace.ofKind("sendinput").size(), 2u);
}

// Ctrl+C and SIGTERM while the program waits: it ends at once, cleanly (PROGRAM END, the log
// closed), then as the signal would.
TEST(SignalledProgram, AnEndSignalEndsAWaitingRun) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.debugLog = 1, .autoReconnect = 1}.text());
        box.writeScenario("device 0x057e 0x2007\n");
        std::chrono::steady_clock::time_point sent;
        bool waited = false;
        const RunResult run = box.run(Program::simulated, 20s, [&](int pid) {
            waited = waitUntil([&] { return box.traceSoFar().ofKind("enumerate").size() >= 2; });
            sent = std::chrono::steady_clock::now();
            kill(pid, signal);
        });
        ASSERT_TRUE(waited);
        ASSERT_FALSE(run.timedOut);
        EXPECT_LE(std::chrono::steady_clock::now() - sent, 500ms);
        EXPECT_EQ(run.status, -signal) << run.out << run.err;
        EXPECT_TRUE(run.out.ends_with(texts::waiting)) << run.out;
        EXPECT_TRUE(box.logText().ends_with("\nPROGRAM END")) << box.logText();
        EXPECT_FALSE(run.trace.find("open"));
    }
}

// A Joy-Con that is listed but cannot be opened: told once, and tried again every second.
TEST(SignalledProgram, AControllerThatCannotBeOpenedIsToldOnceAndTriedAgain) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.autoReconnect = 1}.text());
    box.writeScenario(sim::leftJoyCon() + "open-fails\n");
    const RunResult run = box.run(Program::simulated, 20s, [&](int pid) {
        waitUntil([&] { return box.traceSoFar().ofKind("open").size() >= 3; });
        kill(pid, SIGTERM);
    });
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, -SIGTERM);
    EXPECT_EQ(missingInOrder(run.out, {texts::cannotOpen, texts::waiting}), "") << run.out;
    EXPECT_EQ(occurrences(run.out, texts::cannotOpen), 1u) << run.out;
    const std::vector<TraceLine> opens = run.trace.ofKind("open");
    ASSERT_GE(opens.size(), 3u);
    for (const TraceLine& open : opens) EXPECT_EQ(open.text, "open 0x057e 0x2006 fail");
    EXPECT_EQ(run.trace.ofKind("enumerate").size(), opens.size());
    EXPECT_EQ(run.trace.ofKind("free").size(), opens.size());  // each at once, the first at the end
}

}  // namespace
}  // namespace e2e
