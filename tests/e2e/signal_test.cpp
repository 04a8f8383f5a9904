// Whole-program runs ended or stopped from outside while the step key is down: Ctrl+C, SIGTERM and
// SIGHUP end the run as SR does and then the process as the signal would; Ctrl+Z lets the key up
// before the process stops, and the run goes on once it is continued. A signal ignored from the
// start stays ignored, a console pipe whose reader has gone ends nothing, and a signal as early
// as the log's creation leaves the log whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "harness.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

std::size_t keyEvents(const Sandbox& box) { return box.traceSoFar().ofKind("sendinput").size(); }

// The state letter of /proc/PID/stat: 'T' for a stopped process.
char processState(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// Conversion on, a lift (102), then standing still for half a minute; the hold time is longer.
const std::string liftAndStand =
    sim::leftJoyCon() +
    "interval 0\n" +
    sim::switchOn() +
    "report\n" +
    sim::lift() +
    "interval 15\n"
    "report count=2000\n";

struct SignalCase {
    int signal;
    const char* name;
};

TEST(SignalledProgram, AnEndSignalEndsTheRunCleanlyThenAsTheSignalWould) {
    const SignalCase signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const SignalCase& sig : signals) {
        for (int debugLog : {1, 2}) {
            SCOPED_TRACE(std::string(sig.name) + ", debugLog " + std::to_string(debugLog));
            Sandbox box;
            box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 60000, .debugLog = debugLog}.text());
            box.writeScenario(liftAndStand);
            bool keyWentDown = false;
            const RunResult run = box.run(Program::simulated, 20s, [&](int pid) {
                keyWentDown = waitUntil([&] { return keyEvents(box) == 1; });
                kill(pid, sig.signal);
            });
            ASSERT_TRUE(keyWentDown);
            ASSERT_FALSE(run.timedOut);
            EXPECT_EQ(run.status, -sig.signal) << run.out << run.err;
            EXPECT_EQ(run.err, "");

            const Trace& trace = run.trace;
            const std::vector<TraceLine> keys = trace.ofKind("sendinput");
            ASSERT_EQ(keys.size(), 2u);
            EXPECT_EQ(keys[1].named("flags"), "0x2");
            const std::size_t up = position(trace.find("sendinput", position(trace.find("sendinput")) + 1));
            const std::vector<TraceLine> writes = trace.ofKind("write");
            ASSERT_EQ(writes.size(), 5u);
            EXPECT_EQ(writes[4].bytes(1), subcommandReport(4, 0x30, 0x00));  // the lamp out
            EXPECT_LT(up, position(trace.find("write", up)));
            EXPECT_EQ(trace.lines.back().kind, "close");

            const std::string log = box.logText();
            if (debugLog == 1) {
                EXPECT_TRUE(log.ends_with("LEG UP\nKEY DOWN\nLEG DOWN\nKEY UP\nPROGRAM END")) << log;
            } else {
                // The header and one whole line per standard report delivered, none cut.
                std::size_t standard = 0;
                for (const TraceLine& delivery : trace.ofKind("deliver"))
                    standard += delivery.fields.size() > 1 && delivery.fields[1] == "30" ? 1 : 0;
                EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<std::ptrdiff_t>(standard + 3));
                EXPECT_TRUE(log.ends_with("\t\n")) << log.substr(log.size() > 300 ? log.size() - 300 : 0);
            }
        }
    }
}

// Ctrl+Z while W is down: W is up before the process stops; once continued, the run goes on and
// the next lift presses W again.
TEST(SignalledProgram, CtrlZLetsTheKeyUpBeforeTheStopAndTheRunGoesOn) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 60000, .debugLog = 1}.text());
    box.writeScenario(
        sim::leftJoyCon() +
        "interval 0\n" +
        sim::switchOn() +
        "report\n" +
        sim::lift() +  // 102: W down
        "interval 15\n"
        "report count=60\n" +  // 103-162: standing
        sim::lift() +  // 163: the next lift
        "report count=10\n"
        "interval 0\n" +
        sim::srHold());
    bool stopped = false;
    std::size_t eventsWhileStopped = 0;
    const RunResult run = box.run(Program::simulated, 20s, [&](int pid) {
        if (!waitUntil([&] { return keyEvents(box) == 1; })) return;
        kill(pid, SIGTSTP);
        stopped = waitUntil([&] { return processState(pid) == 'T'; });
        eventsWhileStopped = keyEvents(box);
        std::this_thread::sleep_for(200ms);
        kill(pid, SIGCONT);
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(eventsWhileStopped, 2u);
    EXPECT_RUN(run, 0);
    const std::vector<TraceLine> keys = run.trace.ofKind("sendinput");
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[1].named("flags"), "0x2");
    EXPECT_EQ(keys[2].named("flags"), "0x0");
    EXPECT_GT(position(run.trace.find("sendinput", position(run.trace.delivery(163)))), position(run.trace.delivery(163)));
    EXPECT_TRUE(box.logText().ends_with("KEY UP\nLEG UP\nKEY DOWN\nLEG DOWN\nKEY UP\nPROGRAM END")) << box.logText();
}

// Jogging, with Left Shift down: SIGTERM, and Ctrl+Z, let Shift up first and then W.
TEST(SignalledProgram, WhileJoggingTheRunKeyComesUpBeforeTheStepKey) {
    const struct {
        const char* name;
        bool suspend;
    } cases[] = {{"SIGTERM", false}, {"Ctrl+Z", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 60000, .runKeyTime = 60000}.text());
        box.writeScenario(
            sim::leftJoyCon() +
            "interval 0\n" +
            sim::switchOn() +
            "report\n" +
            "interval 250\n" +
            sim::lift() +  // 102: W down
            "report\n" +
            sim::lift() +  // 104: a stride of 500 ms
            "report\n" +
            sim::lift() +  // 106: the second in a row: Left Shift down
            "interval 15\n"
            "report count=2000\n");
        std::size_t eventsWhileStopped = 0;
        const RunResult run = box.run(Program::simulated, 20s, [&](int pid) {
            if (!waitUntil([&] { return keyEvents(box) == 2; })) return;
            if (c.suspend) {
                kill(pid, SIGTSTP);
                if (waitUntil([&] { return processState(pid) == 'T'; })) eventsWhileStopped = keyEvents(box);
                kill(pid, SIGCONT);
            }
            kill(pid, SIGTERM);
        });
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, -SIGTERM) << run.out << run.err;
        std::vector<std::string> keys;
        for (const TraceLine& key : run.trace.ofKind("sendinput"))
            keys.push_back(key.named("vk") + " " + key.named("flags"));
        EXPECT_EQ(keys, (std::vector<std::string>{"0x57 0x0", "0xa0 0x0", "0xa0 0x2", "0x57 0x2"}));
        if (c.suspend) {
            EXPECT_EQ(eventsWhileStopped, 4u);
        }
    }
}

// Started with a signal ignored (SIGHUP under nohup, SIGINT in a script's background job, SIGTSTP
// where no job control stops it): the signal changes nothing, and SIGTERM still ends the run.
TEST(SignalledProgram, ASignalIgnoredAtTheStartStaysIgnored) {
    const SignalCase signals[] = {{SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}, {SIGTSTP, "SIGTSTP"}};
    for (const SignalCase& sig : signals) {
        SCOPED_TRACE(sig.name);
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 60000, .debugLog = 1}.text());
        box.writeScenario(liftAndStand);
        std::size_t eventsAfterSignal = 0;
        const RunResult run = box.run(
            Program::simulated, 20s,
            [&](int pid) {
                if (!waitUntil([&] { return keyEvents(box) == 1; })) return;
                kill(pid, sig.signal);
                std::this_thread::sleep_for(300ms);
                eventsAfterSignal = keyEvents(box);
                kill(pid, SIGCONT);
                kill(pid, SIGTERM);
            },
            Launch{.ignoredSignals = {sig.signal}});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(eventsAfterSignal, 1u);
        EXPECT_EQ(run.status, -SIGTERM) << run.out << run.err;
        EXPECT_EQ(run.trace.ofKind("sendinput").size(), 2u);
        EXPECT_TRUE(box.logText().ends_with("KEY DOWN\nLEG DOWN\nKEY UP\nPROGRAM END")) << box.logText();
    }
}

// Reads from `reader` until `text` has come, for at most `limit`; false when it has not.
bool readUntil(int reader, std::string_view text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string seen;
    while (seen.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{reader, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[512];
        const ssize_t got = read(reader, chunk, sizeof chunk);
        if (got <= 0) return false;
        seen.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

// The debug display into a pipe whose reader quits while W is down (`stepwright | less`, then
// q): the run goes on without its console, W comes up at its time, SR ends the run with the lamp
// out and the whole event log kept.
TEST(SignalledProgram, AConsolePipeWhoseReaderHasGoneEndsNothing) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 300, .debugDisplay = 1, .debugLog = 1}.text());
    box.writeScenario(
        sim::leftJoyCon() +
        "interval 0\n" +
        sim::switchOn() +
        "report\n" +
        sim::lift() +  // 102: W down
        "interval 15\n"
        "report count=60\n"  // W up 300 ms after the lift, with the reader gone
        "interval 0\n" +
        sim::srHold());
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    bool keyDownShown = false;
    const RunResult run = box.run(
        Program::simulated, 20s,
        [&](int) {
            close(pipeEnds[1]);
            keyDownShown = readUntil(pipeEnds[0], "DEBUG:KEY DOWN\n", 10s);
            close(pipeEnds[0]);
        },
        Launch{.outputDescriptor = pipeEnds[1]});
    EXPECT_TRUE(keyDownShown);
    EXPECT_RUN(run, 0);
    const std::vector<TraceLine> keys = run.trace.ofKind("sendinput");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].named("flags"), "0x2");
    const std::vector<TraceLine> writes = run.trace.ofKind("write");
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[4].bytes(1), subcommandReport(4, 0x30, 0x00));  // the lamp out
    EXPECT_TRUE(box.logText().ends_with("MODE CHANGE(1)\nLEG UP\nKEY DOWN\nLEG DOWN\nKEY UP\nPROGRAM END"))
        << box.logText();
}

// An end asked for the moment the log appears, before anything of the run is in it: the log
// keeps its run header and device list, and the run ends as the signal asks.
TEST(SignalledProgram, ASignalAsTheLogIsCreatedLeavesTheLogWhole) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 60000, .debugLog = 1}.text());
        box.writeScenario(liftAndStand);
        const int watcher = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watcher, 0);
        ASSERT_GE(inotify_add_watch(watcher, box.work().c_str(), IN_CREATE), 0);
        bool created = false;
        const RunResult run = box.run(Program::simulated, 20s, [&](int pid) {
            alignas(inotify_event) char events[4096];
            for (;;) {
                pollfd ready{watcher, POLLIN, 0};
                if (poll(&ready, 1, 10000) <= 0) break;
                const ssize_t got = read(watcher, events, sizeof events);
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    if (event->len > 0 && std::string_view(event->name) == "stepwright.log") created = true;
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
                if (created || got <= 0) break;
            }
            kill(pid, SIGTERM);
        });
        close(watcher);
        ASSERT_TRUE(created);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, -SIGTERM) << run.out << run.err;
        EXPECT_TRUE(box.logText().starts_with("\n\n")) << box.logText();
        EXPECT_NE(box.logText().find("Device list\n"), std::string::npos) << box.logText();
    }
}

}  // namespace
}  // namespace e2e
