#include <gtest/gtest.h>

#include "sim/scenario.hpp"

namespace {

using sim::parseScenario;
using sim::TimelineKind;

// Ids may be hexadecimal or decimal: 1406 is 0x057e and 8198 is 0x2006. A # inside quotes belongs
// to the string, and outside them it starts a comment. The word null holds the place of a missing
// string so that later ones can still be given; strings left off the end are absent too.
TEST(ScenarioTest, DevicesKeepFileOrderAndAbsentStrings) {
    const auto result = parseScenario(
        "device 0x057e 0x2007 \"Nintendo\" \"Joy-Con (R)\"\n"
        "device 1406 8198 null \"Joy-Con # (L)\" \"ab 12\"  # the left one\n"
        "device 0 0\n",
        "s.txt");
    // Stops the test here with the parser's message, as the next line would otherwise read an
    // empty optional.
    ASSERT_TRUE(result.scenario) << result.error;
    const auto& devices = result.scenario->devices;
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].productId, 0x2007);
    EXPECT_EQ(devices[0].manufacturer, "Nintendo");
    EXPECT_FALSE(devices[0].serial);
    EXPECT_EQ(devices[1].vendorId, 0x057e);
    EXPECT_EQ(devices[1].productId, 0x2006);
    EXPECT_FALSE(devices[1].manufacturer);
    EXPECT_EQ(devices[1].product, "Joy-Con # (L)");
    EXPECT_EQ(devices[1].serial, "ab 12");
    EXPECT_FALSE(devices[2].product);
    EXPECT_FALSE(result.scenario->openFails);
}

TEST(ScenarioTest, ReportBytesAndRaw) {
    const auto result = parseScenario("report buttons=0x30 swing=-2 battery=0x9e id=0x21\nraw 30 Ab 00\n", "s");
    ASSERT_TRUE(result.scenario) << result.error;
    const auto& timeline = result.scenario->timelines[0].points;
    ASSERT_EQ(timeline.size(), 2u);
    std::vector<std::uint8_t> expected(48, 0);
    expected[0] = 0x21;
    expected[2] = 0x9e;  // full and charging
    expected[5] = 0x30;
    expected[21] = 0xFE;  // -2, little-endian
    expected[22] = 0xFF;
    EXPECT_EQ(timeline[0].bytes, expected);
    EXPECT_EQ(timeline[1].bytes, (std::vector<std::uint8_t>{0x30, 0xAB, 0x00}));
    EXPECT_EQ(timeline[1].index, 1);
}

// Times of the points: the first at once, each later one an interval after the one before,
// waits added to the gap, an interval change effective for the reports after it.
TEST(ScenarioTest, TimelineTimes) {
    const auto result = parseScenario(
        "open-fails\n"
        "wait 5\n"
        "report count=2\n"  // 5, 20
        "interval 0\n"
        "report\n"          // 20
        "wait 100\n"
        "interval 10\n"
        "raw 30\n"          // 130
        "disconnect\n"      // 140
        "report\n",         // after the disconnect: never available
        "s");
    ASSERT_TRUE(result.scenario) << result.error;
    EXPECT_TRUE(result.scenario->openFails);
    const auto& timeline = result.scenario->timelines[0].points;
    ASSERT_EQ(timeline.size(), 5u);
    const std::int64_t at[] = {5, 20, 20, 130, 140};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(timeline[i].at, at[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(timeline[i].index, i);
    EXPECT_EQ(timeline[4].kind, TimelineKind::disconnect);
}

// After each reappearance a timeline of its own, timed from its own start with the interval in
// force; report indexes count on through the file.
TEST(ScenarioTest, AppearAndReappearances) {
    const auto result = parseScenario(
        "interval 10\n"
        "appear 3000\n"
        "report count=2\n"  // 0, 10
        "disconnect\n"      // 20
        "reappear 2000\n"
        "wait 5\n"
        "report\n"          // 5
        "disconnect\n"      // 15
        "report\n"          // after the disconnect: never available
        "reappear 0\n"
        "report\n",         // 0
        "s");
    ASSERT_TRUE(result.scenario) << result.error;
    ASSERT_EQ(result.scenario->timelines.size(), 1u);
    const sim::Timeline& timeline = result.scenario->timelines[0];
    EXPECT_EQ(timeline.appearAfter, 3000);
    ASSERT_EQ(timeline.points.size(), 3u);
    EXPECT_EQ(timeline.points[2].kind, TimelineKind::disconnect);
    EXPECT_EQ(timeline.points[2].at, 20);
    ASSERT_EQ(timeline.reappearances.size(), 2u);
    const sim::Reappearance& first = timeline.reappearances[0];
    EXPECT_EQ(first.after, 2000);
    ASSERT_EQ(first.timeline.size(), 2u);
    EXPECT_EQ(first.timeline[0].at, 5);
    EXPECT_EQ(first.timeline[0].index, 2);
    EXPECT_EQ(first.timeline[1].kind, TimelineKind::disconnect);
    EXPECT_EQ(first.timeline[1].at, 15);
    const sim::Reappearance& second = timeline.reappearances[1];
    EXPECT_EQ(second.after, 0);
    ASSERT_EQ(second.timeline.size(), 1u);
    EXPECT_EQ(second.timeline[0].at, 0);
    EXPECT_EQ(second.timeline[0].index, 4);
}

// A timeline in short: its device record's place, its appear, then its points (rINDEX@AT for a
// report, x@AT for the disconnect), each reappearance after " | AFTER:".
std::string summary(const sim::Timeline& timeline) {
    std::string out = "d" + std::to_string(timeline.device) + " appear=" + std::to_string(timeline.appearAfter);
    const auto points = [&out](const std::vector<sim::TimelinePoint>& points) {
        for (const sim::TimelinePoint& point : points)
            out += (point.kind == TimelineKind::report ? " r" + std::to_string(point.index) : std::string(" x")) + "@" +
                   std::to_string(point.at);
    };
    points(timeline.points);
    for (const sim::Reappearance& reappearance : timeline.reappearances) {
        out += " | " + std::to_string(reappearance.after) + ":";
        points(reappearance.timeline);
    }
    return out;
}

// `controller PID` sends the directives after it to the first record with that product id: the
// first timeline for the first record, else the record's own, which keeps its own interval,
// report indexes, appear, disconnect and reappearances however often the file switches.
TEST(ScenarioTest, ControllerLinesGiveEachDeviceItsOwnTimeline) {
    const std::string two = "device 0x057e 0x2006\ndevice 0x057e 0x2007\n";
    struct Case {
        std::string text;
        std::vector<std::string> timelines;
    } cases[] = {
        {two + "report count=2\n", {"d0 appear=0 r0@0 r1@15"}},
        {two + "interval 0\nreport\ncontroller 0x2007\nreport count=2\ncontroller 0x2006\nreport\n",
         {"d0 appear=0 r0@0 r1@0", "d1 appear=0 r0@0 r1@15"}},
        {two + "controller 0x2007\nappear 500\ninterval 10\nreport\ndisconnect\nreappear 40\nreport\n"
               "controller 0x2006\nappear 20\nreport\ncontroller 0x2007\nreport\n",
         {"d0 appear=20 r0@0", "d1 appear=500 r0@0 x@10 | 40: r1@0 r2@10"}},
        {two + "disconnect\ncontroller 0x2007\nwait 7\nreport\n", {"d0 appear=0 x@0", "d1 appear=0 r0@7"}},
        {"device 1 0x2007\ndevice 0x057e 0x2007\ndevice 2 0x2006\ncontroller 0x2006\nreport\n"
         "controller 0x2007\nreport\n",
         {"d0 appear=0 r0@0", "d2 appear=0 r0@0"}},
        {two + "controller 0x2007\n", {"d0 appear=0", "d1 appear=0"}},
    };
    for (const Case& c : cases) {
        const auto result = parseScenario(c.text, "s");
        ASSERT_TRUE(result.scenario) << c.text << result.error;
        std::vector<std::string> got;
        for (const sim::Timeline& timeline : result.scenario->timelines) got.push_back(summary(timeline));
        EXPECT_EQ(got, c.timelines) << c.text;
    }
}

// The device that plays each timeline, and the tag that its handles' trace lines carry: none
// for the first timeline, which every record without a `controller` line of its own plays too.
TEST(ScenarioTest, RecordsWithoutATimelineOfTheirOwnPlayTheFirst) {
    const auto result = parseScenario(
        "device 0x057e 0x2007\ndevice 0x057e 0x2006\ndevice 0x057e 0x2009\ncontroller 0x2006\n", "s");
    ASSERT_TRUE(result.scenario) << result.error;
    const sim::Scenario& scenario = *result.scenario;
    EXPECT_EQ(scenario.timelineOf(0), 0u);
    EXPECT_EQ(scenario.timelineOf(1), 1u);
    EXPECT_EQ(scenario.timelineOf(2), 0u);
    EXPECT_EQ(scenario.traceTag(0), std::nullopt);
    EXPECT_EQ(scenario.traceTag(1), 0x2006);
}

TEST(ScenarioTest, RightButtonsAreByteThree) {
    const auto result = parseScenario("report right=0x20 buttons=0x10\n", "s");
    ASSERT_TRUE(result.scenario) << result.error;
    std::vector<std::uint8_t> expected(48, 0);
    expected[0] = 0x30;
    expected[3] = 0x20;
    expected[5] = 0x10;
    EXPECT_EQ(result.scenario->timelines[0].points[0].bytes, expected);
}

TEST(ScenarioTest, BadLinesNameFileLineAndProblem) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"\n\nfoo\n", "sim: f:3: unknown directive 'foo'"},
        {"device 1\n", "sim: f:1: device needs a vendor id and a product id"},
        {"device 0x10000 1\n", "sim: f:1: '0x10000' is out of range (0 to 65535)"},
        {"device 1 2 nul\n", "sim: f:1: expected a string in double quotes or null, found 'nul'"},
        {"device 1 2 \"a\" \"b\" \"c\" \"d\"\n", "sim: f:1: device takes at most a manufacturer, a product and a serial after its ids"},
        {"device 1 2 \"open\n", "sim: f:1: string without its closing quote"},
        {"report swing=32768\n", "sim: f:1: '32768' is out of range (-32768 to 32767)"},
        {"report buttons=-1\n", "sim: f:1: '-1' is out of range (0 to 255)"},
        {"report battery=0x100\n", "sim: f:1: '0x100' is out of range (0 to 255)"},
        {"report count=0\n", "sim: f:1: '0' is out of range (1 to 1000000)"},
        {"report speed=1\n", "sim: f:1: unknown report field 'speed'"},
        {"report id=1 id=2\n", "sim: f:1: report field 'id' given twice"},
        {"report 12\n", "sim: f:1: expected KEY=N, found '12'"},
        {"report swing=12x\n", "sim: f:1: '12x' is not a number"},
        {"raw\n", "sim: f:1: raw takes 1 to 64 hex bytes"},
        {"raw 3\n", "sim: f:1: '3' is not a two-digit hex byte"},
        {"raw zz\n", "sim: f:1: 'zz' is not a two-digit hex byte"},
        {"wait\n", "sim: f:1: expected one number of milliseconds"},
        {"interval -1\n", "sim: f:1: '-1' is out of range (0 to 86400000)"},
        {"disconnect now\n", "sim: f:1: takes no arguments"},
        {"report\nappear 10\n", "sim: f:2: appear comes before the first report, raw, wait or disconnect"},
        {"wait 5\nappear 10\n", "sim: f:2: appear comes before the first report, raw, wait or disconnect"},
        {"appear\n", "sim: f:1: expected one number of milliseconds"},
        {"report\nreappear 10\n", "sim: f:2: reappear comes after a disconnect"},
        {"disconnect\nreappear 1\nreappear 1\n", "sim: f:3: reappear comes after a disconnect"},
        {"device 1 2 \"\xe3\x81\x82\"\n", "sim: f:1: not plain ASCII text"},
        {"report right=0x100\n", "sim: f:1: '0x100' is out of range (0 to 255)"},
        {"report right=1 right=2\n", "sim: f:1: report field 'right' given twice"},
        {"controller\n", "sim: f:1: controller takes one product id"},
        {"device 1 2\ncontroller 2 3\n", "sim: f:2: controller takes one product id"},
        {"device 1 2\ncontroller \"2\"\n", "sim: f:2: expected a number, found a string"},
        {"controller 0x2007\ndevice 0x057e 0x2007\n", "sim: f:1: controller '0x2007' names no device record before it"},
        {"device 1 2\ndevice 1 3\ncontroller 3\nreport\nappear 5\n",
         "sim: f:5: appear comes before the first report, raw, wait or disconnect"},
        {"device 1 2\ndevice 1 3\ndisconnect\ncontroller 3\nreappear 5\n", "sim: f:5: reappear comes after a disconnect"},
    };
    for (const Case& c : cases) {
        const auto result = parseScenario(c.text, "f");
        EXPECT_FALSE(result.scenario) << c.text;
        EXPECT_EQ(result.error, c.error) << c.text;
    }
}

TEST(ScenarioTest, RawOfSixtyFiveBytesIsRefused) {
    std::string line = "raw";
    for (int i = 0; i < 65; ++i) line += " 00";
    EXPECT_EQ(parseScenario(line, "f").error, "sim: f:1: raw takes 1 to 64 hex bytes");
    // Three characters are one " 00", which leaves 64 bytes, the most allowed. The line has no
    // line feed and is still read.
    line.resize(line.size() - 3);
    EXPECT_TRUE(parseScenario(line, "f").scenario);
}

TEST(ScenarioTest, UnreadableFileIsLineZero) {
    EXPECT_EQ(sim::loadScenario("/nonexistent/scenario").error,
              "sim: /nonexistent/scenario:0: cannot read the scenario file");
    // The root directory exists but can't be read as a file, so it must fail like a missing path.
    EXPECT_EQ(sim::loadScenario("/").error, "sim: /:0: cannot read the scenario file");
}

}  // namespace
