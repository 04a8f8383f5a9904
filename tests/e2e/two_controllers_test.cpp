// Whole-program runs with the right Joy-Con: alone (joyConMode 1) and beside the left one
// (joyConMode 2), its SL and SR, a loss of one controller and of both, and a reconnection.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness.hpp"

namespace e2e {
namespace {

constexpr std::uint16_t right = 0x2007;

// Both listed, the left one first; `left` and `rightScript` are their own timelines.
std::string bothJoyCons(const std::string& left, const std::string& rightScript) {
    return sim::leftJoyCon() + sim::rightJoyCon() + left + sim::rightTimeline() + rightScript;
}

// The W key's records as "down" and "up", with their times.
struct KeyEvent {
    std::string way;
    std::int64_t t;
};

std::vector<KeyEvent> keyEvents(const Trace& trace) {
    std::vector<KeyEvent> events;
    for (const TraceLine& line : trace.ofKind("sendinput"))
        if (line.named("vk") == "0x57") events.push_back({line.named("flags") == "0x0" ? "down" : "up", line.t});
    return events;
}

std::vector<std::string> ways(const std::vector<KeyEvent>& events) {
    std::vector<std::string> list;
    for (const KeyEvent& event : events) list.push_back(event.way);
    return list;
}

const std::vector<std::string> onePress{"down", "up"};

// With both worn a lift presses when the other thigh swings back as it rises, as in a walk. A step
// of the left thigh: forward for 4 reports, then back for 9; the right thigh's the same, its raw
// swing the other way round. `back` alone: the thigh carrying the body for that many reports.
std::string leftStep() { return "report swing=3000 count=4\nreport swing=-1500 count=9\n"; }
std::string rightStep() { return "report swing=-3000 count=4\nreport swing=1500 count=9\n"; }
std::string rightBack(int reports) { return "report swing=1500 count=" + std::to_string(reports) + "\n"; }

// The right Joy-Con alone: its own SL and SR, its lift read negative as the README wears it,
// positive with invertRightSwing; a swing of the other sign presses nothing; a left Joy-Con
// listed beside it is not opened. And joyConMode 0 leaves a listed right Joy-Con alone.
TEST(TwoControllers, TheRightJoyConAloneWalksWithItsOwnButtonsAndSign) {
    const struct {
        const char* name;
        int joyConMode;
        std::optional<int> invertRightSwing;
        int swing;
        std::vector<std::string> keys;
    } cases[] = {
        {"a lift reads negative", 1, {}, -3000, onePress},
        {"a positive swing presses nothing", 1, {}, 3000, {}},
        {"inverted, a lift reads positive", 1, 1, 3000, onePress},
        {"inverted, a negative swing presses nothing", 1, 1, -3000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.writeFile("setting.cfg",
                      SettingsFile{.joyConMode = c.joyConMode, .invertRightSwing = c.invertRightSwing}.text());
        // The right one listed first: its timeline is the first one's.
        box.writeScenario(sim::rightJoyCon() + sim::leftJoyCon() + "interval 0\n" + sim::rightSwitchOn() +
                          "report buttons=0x30 count=120\n" +  // the left one's bits in its byte: nothing
                          "report swing=" + std::to_string(c.swing) + "\n" + sim::rightSrHold());
        const RunResult run = box.run(Program::simulated);
        EXPECT_RUN(run, 0);
        EXPECT_EQ(ways(keyEvents(run.trace)), c.keys);
        EXPECT_FALSE(run.trace.find("lost"));
        std::vector<std::string_view> pieces = {texts::initializeComplete};
        pieces.insert(pieces.end(), texts::instructionsRight.begin(), texts::instructionsRight.end());
        EXPECT_EQ(missingInOrder(run.out, pieces), "");
        for (const TraceLine& open : run.trace.ofKind("open")) EXPECT_EQ(open.fields[1], "0x2007") << open.text;
        // The lamp lit at SL and put out at the end, on the right one.
        const std::vector<TraceLine> writes = run.trace.ofKind("write");
        ASSERT_EQ(writes.size(), 5u);
        EXPECT_EQ(writes[3].bytes(1), subcommandReport(3, 0x30, 0x01));
        EXPECT_EQ(writes[4].bytes(1), subcommandReport(4, 0x30, 0x00));
    }
}

TEST(TwoControllers, JoyConModeZeroLeavesTheRightJoyConAlone) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{}.text());
    box.writeScenario(bothJoyCons("interval 0\n" + sim::switchOn() + sim::lift() + sim::srHold(),
                                  "interval 0\n" + sim::rightSwitchOn() + sim::lift(-3000)));
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    EXPECT_EQ(ways(keyEvents(run.trace)), onePress);
    EXPECT_TRUE(run.trace.ofDevice(right).lines.empty());
    EXPECT_EQ(run.trace.ofKind("open").size(), 1u);
}

// Not listed at the start: the not-found text of the missing one, status 0, nothing opened
// kept; with autoReconnect the run waits for it.
TEST(TwoControllers, BothMustBeThereAtTheStart) {
    const struct {
        const char* name;
        int joyConMode;
        bool leftListed;
        bool rightListed;
        std::vector<std::string_view> told;
        std::vector<std::string_view> notTold;
    } cases[] = {
        {"the right one missing", 2, true, false, {texts::notFoundR}, {texts::notFound}},
        {"the left one missing", 2, false, true, {texts::notFound}, {texts::notFoundR}},
        {"both missing", 2, false, false, {texts::notFound, texts::notFoundR}, {}},
        {"the right one alone, missing", 1, true, false, {texts::notFoundR}, {texts::notFound}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.joyConMode = c.joyConMode}.text());
        box.writeScenario(std::string(c.leftListed ? sim::leftJoyCon() : "") + (c.rightListed ? sim::rightJoyCon() : "") +
                          "report\n");
        const RunResult run = box.run(Program::simulated);
        EXPECT_RUN(run, 0);
        EXPECT_EQ(missingInOrder(run.out, c.told), "");
        for (std::string_view text : c.notTold) EXPECT_EQ(run.out.find(text), std::string::npos) << text;
        EXPECT_FALSE(run.trace.find("write"));
    }
}

TEST(TwoControllers, WithAutoReconnectTheRunWaitsForTheOneThatComesLate) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.autoReconnect = 1, .joyConMode = 2}.text());
    box.writeScenario(bothJoyCons("interval 0\n" + sim::switchOn() + "report count=50\n" + sim::srHold(),
                                  "appear 1500\ninterval 0\n" + sim::lift(-3000)));
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    EXPECT_EQ(missingInOrder(run.out, {texts::waitingR}), "");
    EXPECT_EQ(run.out.find(texts::waiting), std::string::npos);
    EXPECT_EQ(run.out.find(texts::notFoundR), std::string::npos);
    // Nothing is initialized before both are there.
    const std::vector<TraceLine> opens = run.trace.ofKind("open");
    ASSERT_GE(opens.size(), 2u);
    EXPECT_EQ(opens.back().fields[2], "ok");
    EXPECT_GE(opens.back().t, 1500);
    EXPECT_GE(run.trace.ofKind("write").front().t, opens.back().t);
}

// Both worn, prsKeyTime 300: a step of the left, the right thigh swinging back meanwhile, and one
// of the right 200 ms later hold W down through both timers, as one press. SL on either controller switches conversion on, SR on
// either ends the run, each hold on that controller's own reports while the other's reports come
// between them; both lamps are lit and put out.
TEST(TwoControllers, EitherLegHoldsTheKeyAndEitherControllersButtonsAct) {
    const struct {
        const char* name;
        bool slOnRight;
        bool srOnRight;
    } cases[] = {{"SL and SR on the left", false, false},
                 {"SL on the left, SR on the right", false, true},
                 {"SL on the right, SR on the left", true, false},
                 {"SL and SR on the right", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 300, .debugLog = 1, .joyConMode = 2}.text());
        // The left starts at 200 ms, the right at 400 ms; each SL or SR hold lasts 1.5 s. The left
        // lifts at about 2300 ms, the right at about 2500 ms; SR starts at about 3500 ms.
        const std::string idleHold = "report count=" + std::to_string(holdReports) + "\n";
        const std::string left = "interval 15\n" + (c.slOnRight ? idleHold : sim::switchOn()) +
                                 "report count=40\n" + leftStep() + "report count=68\n" +
                                 (c.srOnRight ? idleHold : sim::srHold()) + "report count=200\n";
        const std::string rightScript = "interval 15\n" + (c.slOnRight ? sim::rightSwitchOn() : idleHold) +
                                        "report count=19\n" + rightBack(20) + rightStep() + "report count=55\n" +
                                        (c.srOnRight ? sim::rightSrHold() : idleHold) + "report count=200\n";
        box.writeScenario(bothJoyCons(left, rightScript));
        const RunResult run = box.run(Program::simulated);
        EXPECT_RUN(run, 0);
        const std::vector<KeyEvent> keys = keyEvents(run.trace);
        ASSERT_EQ(ways(keys), onePress);
        // The right's lift came before the left's timer ran out: W stays down past it.
        EXPECT_GE(keys[1].t - keys[0].t, 300 + 150);
        // Each lamp lit once and put out once, after the end's hold.
        for (std::uint16_t device : {std::uint16_t{0}, right}) {
            std::vector<TraceLine> lamps;
            for (const TraceLine& write : run.trace.ofDevice(device).ofKind("write"))
                if (write.bytes(1)[10] == 0x30) lamps.push_back(write);
            ASSERT_EQ(lamps.size(), 3u) << device;  // off at the initialization, on, off
            EXPECT_EQ(lamps[1].bytes(1)[11], 0x01);
            EXPECT_EQ(lamps[2].bytes(1)[11], 0x00);
        }
        EXPECT_EQ(missingInOrder(box.logText(), {"MODE CHANGE(1)\n", "LEG UP(L)\nKEY DOWN\n", "LEG UP(R)\n",
                                                 "KEY UP\n", "PROGRAM END"}),
                  "");
        EXPECT_EQ(box.logText().find("LEG UP\n"), std::string::npos);
    }
}

// One lost while it holds the key alone: W comes up at once, the console names it, and the run
// goes on with the other leg, whose lifts press as one leg's do; without autoReconnect the last
// one lost ends the run with status 1.
TEST(TwoControllers, ALostControllerLetsItsKeyGoAndTheRunGoesOn) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.joyConMode = 2}.text());
    // The right steps at about 2065 ms while the left thigh swings back; the left steps alone at
    // about 2615 ms, strongly and back at once.
    box.writeScenario(bothJoyCons("interval 15\n" + sim::switchOn() + "report count=20\nreport swing=-1500 count=10\n" +
                                      "report count=30\n" + leftStep() + "report count=20\n" + "disconnect\n",
                                  "interval 15\nreport count=" + std::to_string(holdReports + 10) + "\n" +
                                      "report swing=-3000 count=3\nreport count=3\ndisconnect\n"));
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 1);
    const std::vector<KeyEvent> keys = keyEvents(run.trace);
    ASSERT_EQ(ways(keys), (std::vector<std::string>{"down", "up", "down", "up"}));
    const std::optional<std::size_t> rightLost = run.trace.find("lost");
    ASSERT_TRUE(rightLost);
    EXPECT_EQ(run.trace.lines[*rightLost].device, right);
    // Up well before prsKeyTime (1000) would have let it up.
    EXPECT_LE(keys[1].t - run.trace.lines[*rightLost].t, 20);
    EXPECT_EQ(missingInOrder(run.out, {texts::connectionLostR, texts::connectionLost}), "");
    EXPECT_EQ(keys[2].t > run.trace.lines[*rightLost].t, true);
}

// With autoReconnect a lost controller is looked for while the other walks on, and rejoins: its
// lamp lit again, its lifts pressing again. Both lost: the run waits for them, as with one.
TEST(TwoControllers, WithAutoReconnectALostControllerRejoins) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 200, .autoReconnect = 1, .joyConMode = 2}.text());
    // The left thigh rocks back and forth under the threshold's half meanwhile: the right's step
    // after it rejoins finds it swung back.
    std::string rocking;
    for (int i = 0; i < 38; ++i) rocking += "report swing=-1000 count=4\nreport swing=1000 count=4\n";
    box.writeScenario(bothJoyCons("interval 15\n" + sim::switchOn() + rocking + sim::srHold(),
                                  "interval 15\nreport count=20\ndisconnect\nreappear 1500\nreport count=60\n" +
                                      rightStep() + "report count=10\n"));
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    EXPECT_EQ(missingInOrder(run.out, {texts::connectionLostR, texts::waitingR, texts::connectedR}), "");
    EXPECT_EQ(run.out.find(texts::connectionLost), std::string::npos);
    EXPECT_EQ(ways(keyEvents(run.trace)), onePress);
    // The new handle initialized and its lamp lit as conversion is on.
    const Trace rightLines = run.trace.ofDevice(right);
    const std::vector<TraceLine> writes = rightLines.ofKind("write");
    ASSERT_GE(writes.size(), 7u);
    EXPECT_EQ(writes[6].bytes(1)[10], 0x30);
    EXPECT_EQ(writes[6].bytes(1)[11], 0x01);
}

TEST(TwoControllers, BothLostEndOrWait) {
    for (const int autoReconnect : {0, 1}) {
        SCOPED_TRACE("autoReconnect " + std::to_string(autoReconnect));
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.autoReconnect = autoReconnect, .joyConMode = 2}.text());
        box.writeScenario(bothJoyCons("interval 15\n" + sim::switchOn() + "report count=20\ndisconnect\n"
                                      "reappear 500\ninterval 0\nreport\n" + sim::srHold(),
                                      "interval 15\nreport count=20\ndisconnect\n"));
        const RunResult run = box.run(Program::simulated);
        EXPECT_RUN(run, autoReconnect == 1 ? 0 : 1);
        EXPECT_EQ(missingInOrder(run.out, {texts::connectionLostR, texts::connectionLost}), "");
        if (autoReconnect == 0) continue;
        EXPECT_EQ(missingInOrder(run.out, {texts::connectionLost, texts::waiting, texts::connected}), "");
    }
}

// Each controller's battery is watched on its own reports and named: the right one low while the
// left one is full, then critical; with both worn the event log says which one.
TEST(TwoControllers, EachBatteryIsToldWithItsController) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.debugLog = 1, .joyConMode = 2}.text());
    box.writeScenario(bothJoyCons("interval 0\nreport battery=0x80 count=20\n" + sim::srHold(),
                                  "interval 0\nreport battery=0x40 count=3\nreport battery=0x20\n"));
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    EXPECT_EQ(missingInOrder(run.out, {texts::batteryLowR, texts::batteryCriticalR}), "");
    EXPECT_EQ(run.out.find(texts::batteryLow), std::string::npos);
    EXPECT_EQ(missingInOrder(box.logText(), {"BATTERY LOW(R)\n", "BATTERY CRITICAL(R)\n"}), "");
}

// The raw packet log of both: the right one's reports marked, the left one's as ever.
TEST(TwoControllers, TheRawPacketLogTellsTheRightReportsFromTheLeft) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.debugLog = 2, .joyConMode = 2}.text());
    box.writeScenario(bothJoyCons("interval 0\n" + sim::switchOn() + sim::srHold(),
                                  "interval 0\nreport right=0x20 count=7\n"));
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    const std::string log = box.logText();
    std::size_t marked = 0, plain = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("R\t48\t", 0) == 0) ++marked;
        if (line.rfind("48\t", 0) == 0) ++plain;
    }
    EXPECT_EQ(marked, run.trace.ofDevice(right).ofKind("deliver").size());
    EXPECT_EQ(marked, 7u);
    EXPECT_EQ(plain, 2u * holdReports);
}

}  // namespace
}  // namespace e2e
