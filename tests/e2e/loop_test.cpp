// Whole-program runs through the main loop: report ids, the SL and SR holds, walking, the step
// key, the debug logs and a controller that goes away.

#include <gtest/gtest.h>

#include <sstream>

#include "harness.hpp"

namespace e2e {
namespace {

// Reports of other ids are read and dropped: the SR hold around them stays unbroken.
TEST(SimulatedProgram, ReportsOfOtherIdsAreSkipped) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{}.text());
    box.useScenario("other_ids.scn");
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    EXPECT_EQ(run.trace.ofKind("deliver").size(), 104u);
    EXPECT_FALSE(run.trace.find("lost"));
    EXPECT_EQ(run.out.find(texts::connectionLost), std::string::npos);
}

// SL through 100 reports changes nothing; through 101 it lights the first lamp with the fourth
// packet number; SR then ends the run with the lamp put out, the list freed and the handle closed.
TEST(SimulatedProgram, SlHoldLightsTheLampAndSrEndsTheRun) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{}.text());
    box.useScenario("sl_toggle.scn");
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    const Trace& trace = run.trace;
    const std::vector<TraceLine> writes = trace.ofKind("write");
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[3].bytes(1), subcommandReport(3, 0x30, 0x01));
    EXPECT_EQ(writes[4].bytes(1), subcommandReport(4, 0x30, 0x00));

    // The lamp goes on right after the 101st report of the second hold, and off after the last.
    std::size_t lampOn = 0;
    while (lampOn < trace.lines.size() && trace.lines[lampOn].text != writes[3].text) ++lampOn;
    EXPECT_GT(lampOn, position(trace.delivery(201)));
    EXPECT_LT(lampOn, position(trace.delivery(202)));
    const std::size_t lampOff = position(trace.find("write", lampOn + 1));
    EXPECT_GT(lampOff, position(trace.delivery(303)));
    EXPECT_LT(lampOff, position(trace.find("free")));
    EXPECT_LT(position(trace.find("free")), position(trace.find("close")));
    EXPECT_EQ(trace.lines.back().kind, "close");
    EXPECT_FALSE(trace.find("sendinput"));
}

// SR held while the step key is down: the key comes up, then the lamp goes out, then the list
// is freed and the handle closed. W, or the Up arrow key with upArrowMode 1.
TEST(SimulatedProgram, SrEndsTheRunWithTheKeyReleased) {
    const struct {
        int upArrowMode;
        const char* vk;
        const char* scan;
        const char* downFlags;
        const char* upFlags;
    } cases[] = {{0, "0x57", "0x11", "0x0", "0x2"}, {1, "0x26", "0x48", "0x1", "0x3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.upArrowMode = c.upArrowMode, .prsKeyTime = 60000}.text());
        box.useScenario("sr_key_down.scn");
        const RunResult run = box.run(Program::simulated);
        EXPECT_RUN(run, 0);
        const Trace& trace = run.trace;

        const std::vector<TraceLine> keys = trace.ofKind("sendinput");
        ASSERT_EQ(keys.size(), 2u);
        for (const TraceLine& key : keys) {
            EXPECT_EQ(key.fields[0], "1");
            EXPECT_EQ(key.named("type"), "1");
            EXPECT_EQ(key.named("vk"), c.vk);
            EXPECT_EQ(key.named("scan"), c.scan);
            EXPECT_EQ(key.named("time"), "0");
        }
        EXPECT_EQ(keys[0].named("flags"), c.downFlags);
        EXPECT_EQ(keys[1].named("flags"), c.upFlags);
        for (const TraceLine& map : trace.ofKind("mapvk")) EXPECT_EQ(map.text, "mapvk " + std::string(c.vk) + " 0x0 " + c.scan);

        const std::size_t down = position(trace.find("sendinput"));
        const std::size_t up = position(trace.find("sendinput", down + 1));
        EXPECT_GT(down, position(trace.delivery(102)));
        EXPECT_LT(down, position(trace.delivery(103)));
        EXPECT_GT(up, position(trace.delivery(203)));
        const std::vector<TraceLine> writes = trace.ofKind("write");
        ASSERT_EQ(writes.size(), 5u);
        EXPECT_EQ(writes[4].bytes(1), subcommandReport(4, 0x30, 0x00));
        const std::size_t lampOff = position(trace.find("write", up));
        EXPECT_LT(up, lampOff);
        EXPECT_LT(lampOff, position(trace.find("free")));
        EXPECT_EQ(trace.lines.back().kind, "close");
    }
}

RunResult walk(Sandbox& box, int debugLog) {
    box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 400, .debugLog = debugLog}.text());
    box.useScenario("walk.scn");
    return box.run(Program::simulated);
}

// W goes down at the first lift, stays down while the lifts come faster than prsKeyTime, and
// comes up once more than prsKeyTime has passed since the last lift.
TEST(SimulatedProgram, WalkingHoldsTheKeyUntilStandingStill) {
    Sandbox box;
    const RunResult run = walk(box, 0);
    EXPECT_RUN(run, 0);
    const Trace& trace = run.trace;
    const std::vector<TraceLine> keys = trace.ofKind("sendinput");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].named("vk"), "0x57");
    EXPECT_EQ(keys[0].named("flags"), "0x0");
    EXPECT_EQ(keys[1].named("flags"), "0x2");

    const std::size_t down = position(trace.find("sendinput"));
    const std::size_t up = position(trace.find("sendinput", down + 1));
    EXPECT_GT(down, position(trace.delivery(102)));
    EXPECT_LT(down, position(trace.delivery(103)));
    const std::size_t lastLift = position(trace.delivery(107));
    ASSERT_LT(lastLift, trace.lines.size());
    EXPECT_GT(up, lastLift);
    EXPECT_LT(up, position(trace.delivery(138)));  // before the SR hold
    // The clock counts whole milliseconds: more than 400 ms after the lift is at least 399 in T.
    EXPECT_GE(keys[1].t - trace.lines[lastLift].t, 399);
    EXPECT_TRUE(box.readFile("stepwright.log") == std::nullopt);
}

// debugLog 1: the device list and the events of the walk, in their order.
TEST(SimulatedProgram, EventLogOfAWalk) {
    Sandbox box;
    const RunResult run = walk(box, 1);
    EXPECT_RUN(run, 0);
    const std::string log = box.logText();
    ASSERT_TRUE(log.starts_with("\n\n")) << log;
    const std::size_t list = log.find("Device list\n");
    ASSERT_NE(list, std::string::npos) << log;
    // The run header: the local date and time, numbers without leading zeros.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    EXPECT_EQ(std::sscanf(log.c_str(), "\n\n%d-%d-%d %d:%d:%d\n", &year, &month, &day, &hour, &minute, &second), 6);
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23) << log;
    EXPECT_EQ(log.substr(list),
              "Device list\n"
              "vendor_id:1406\nproduct_id:8198\nmanufacturer_string:Nintendo\nproduct_string:Joy-Con (L)\n\n"
              "JOY_CON FOUND!!\nDEVICE OPEN\nINIT START\nGYRO ENABLING\nDATA MODE CHANGE\nLAMP OFF\nLOOP STARTING\n"
              "MODE CHANGE(1)\n"
              "LEG UP\nKEY DOWN\nLEG DOWN\n"
              "LEG UP\nLEG DOWN\n"
              "LEG UP\nLEG DOWN\n"
              "KEY UP\n"
              "PROGRAM END");
    EXPECT_EQ(box.files(), (std::vector<std::string>{"setting.cfg", "stepwright.log"}));
}

// debugLog 2: after the header, one line per delivered standard report, of exactly the bytes
// delivered (48, then 17 zeros), and nothing for the report of another id.
TEST(SimulatedProgram, RawPacketLogOfAWalk) {
    Sandbox box;
    const RunResult run = walk(box, 2);
    EXPECT_RUN(run, 0);
    std::string expected;
    for (const TraceLine& delivery : run.trace.ofKind("deliver")) {
        std::vector<std::uint8_t> bytes = delivery.bytes(1);
        if (bytes.empty() || bytes[0] != 0x30) continue;
        bytes.resize(65, 0);
        for (std::uint8_t byte : bytes) expected += std::to_string(byte) + "\t";
        expected += "\n";
    }
    EXPECT_EQ(run.trace.ofKind("deliver").size(), 239u);
    const std::string log = box.logText();
    const std::size_t header = log.find('\n', 2);
    ASSERT_NE(header, std::string::npos);
    const std::string packets = log.substr(header + 1);
    EXPECT_EQ(std::count(packets.begin(), packets.end(), '\n'), 238);
    EXPECT_EQ(packets, expected);
}

// The controller goes away while W is down: W comes up, the loss is told, nothing more is sent,
// the handle is closed, and the run ends with 1 and no PROGRAM END.
TEST(SimulatedProgram, DisconnectReleasesTheKeyAndEndsWithOne) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 60000, .debugDisplay = 1}.text());
    box.useScenario("disconnect_key_down.scn");
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 1);
    const Trace& trace = run.trace;
    const std::size_t lost = position(trace.find("lost"));
    ASSERT_LT(lost, trace.lines.size());
    EXPECT_GT(lost, position(trace.delivery(105)));
    const std::vector<TraceLine> keys = trace.ofKind("sendinput");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].named("flags"), "0x2");
    EXPECT_GT(position(trace.find("sendinput", position(trace.find("sendinput")) + 1)), lost);
    EXPECT_FALSE(trace.find("write", lost));
    EXPECT_FALSE(trace.find("deliver", lost));
    EXPECT_LT(lost, position(trace.find("free")));
    EXPECT_EQ(trace.lines.back().kind, "close");

    EXPECT_EQ(missingInOrder(run.out, {"DEBUG:KEY DOWN\n", "DEBUG:KEY UP\n", texts::connectionLost, texts::enterPrompt}),
              "")
        << run.out;
    EXPECT_EQ(run.out.find("PROGRAM END"), std::string::npos) << run.out;
    EXPECT_EQ(box.files(), std::vector<std::string>{"setting.cfg"});
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Conversion on, one lift (report 102), then what the controller does next.
std::string liftThen(std::string_view next) {
    return sim::leftJoyCon() +
           "interval 0\n" +
           sim::switchOn() +
           "report\n" +
           sim::lift() +
           std::string(next) + "interval 0\n" + sim::srHold();
}

// A controller that falls silent, or sends only its simple reports (id 0x3F), right after a
// lift: W comes up 500 ms after the lift all the same, before any further standard report.
TEST(SimulatedProgram, TheKeyComesUpOnTimeWithoutStandardReports) {
    const struct {
        const char* name;
        std::string next;
    } cases[] = {{"silent", "wait 3000\n"}, {"simple reports only", "interval 15\nreport id=0x3f count=100\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 500}.text());
        box.writeScenario(liftThen(c.next));
        const RunResult run = box.run(Program::simulated);
        EXPECT_RUN(run, 0);
        const Trace& trace = run.trace;
        const std::vector<TraceLine> keys = trace.ofKind("sendinput");
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[1].named("flags"), "0x2");
        const std::size_t lift = position(trace.delivery(102));
        ASSERT_LT(lift, trace.lines.size());
        const std::int64_t heldFor = keys[1].t - trace.lines[lift].t;
        EXPECT_GE(heldFor, 499);
        EXPECT_LE(heldFor, 530);
        // Before the next standard report, which is the SR hold's first.
        const std::size_t up = position(trace.find("sendinput", position(trace.find("sendinput")) + 1));
        std::size_t nextStandard = trace.lines.size();
        for (std::size_t i = lift + 1; i < trace.lines.size(); ++i) {
            const TraceLine& line = trace.lines[i];
            if (line.kind == "deliver" && line.fields.size() > 1 && line.fields[1] == "30") {
                nextStandard = i;
                break;
            }
        }
        EXPECT_LT(up, nextStandard);
    }
}

// A short standard report after a long report of another id whose swing would be a lift: the
// short one's missing bytes are zero, so there is no lift and no key press; the raw log shows
// the zeros too.
TEST(SimulatedProgram, AShortReportIsNotReadWithOlderBytes) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.debugLog = 2}.text());
    box.writeScenario(
        sim::leftJoyCon() +
        "interval 0\n" +
        sim::switchOn() +
        "report\n"
        "report id=0x21 swing=3000\n"      // 102
        "raw 30 00 00 00 00 00 00 00 00 00\n" +  // 103: ten bytes
        sim::srHold());
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);
    ASSERT_TRUE(run.trace.delivery(103));
    EXPECT_FALSE(run.trace.find("sendinput"));
    std::string shortLine = "48\t";
    for (int i = 1; i < 65; ++i) shortLine += "0\t";
    EXPECT_NE(box.logText().find("\n" + shortLine + "\n"), std::string::npos);
}

}  // namespace
}  // namespace e2e
