// Reading the debug log: runs, raw packet lines, event log runs, and refused lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay/raw_log.hpp"
#include "replay/walk.hpp"

namespace {

InputReport reportWith(std::uint8_t buttons, std::int16_t legSwing) {
    return decodeInputReport(encodeInputReport(buttons, legSwing));
}

const std::string goodLine = rawPacketLine(reportWith(0, 100));

std::string header() { return "\n\n2020-11-3 9:5:7\n"; }

// A raw line whose numbers are these, each followed by a tab.
std::string lineOf(const std::vector<std::string>& numbers) {
    std::string line;
    for (const std::string& number : numbers) line += number + "\t";
    return line + "\n";
}

std::vector<std::string> standardNumbers() {
    std::vector<std::string> numbers(65, "0");
    numbers[0] = "48";
    return numbers;
}

TEST(RawLog, ReadsEachRunOfTheLogAsTheProgramAppendsThem) {
    // A raw packet run, an event log run that ends without a line feed, another raw run.
    const std::string text = rawLogText("2020-11-3 9:5:7", {reportWith(buttonSl, -1234), reportWith(0, 2500)}) +
                             "\n\n2020-11-3 9:6:0\nDevice list\nvendor_id:1406\nproduct_id:8198\n"
                             "manufacturer_string:Nintendo\nproduct_string:Joy-Con (L)\n\nJOY_CON FOUND!!\n"
                             "DEVICE OPEN\nINIT START\nGYRO ENABLING\nDATA MODE CHANGE\nLAMP OFF\nLOOP STARTING\n"
                             "MODE CHANGE(1)\nLEG UP\nKEY DOWN\nLEG DOWN\nKEY UP\nMODE CHANGE(0)\nPROGRAM END" +
                             rawLogText("2021-1-10 23:59:59", {reportWith(buttonSr, 32767)});
    const ParseResult<LogContent> read = readLog(text);
    ASSERT_TRUE(read.ok) << read.line << ": " << read.message;
    ASSERT_EQ(read.value.runs.size(), 3u);

    EXPECT_EQ(read.value.runs[0].date, "2020-11-3 9:5:7");
    EXPECT_EQ(read.value.runs[0].headerLine, 3u);
    ASSERT_EQ(read.value.runs[0].reports.size(), 2u);
    EXPECT_EQ(read.value.runs[0].reports[0].legSwing, -1234);
    EXPECT_EQ(read.value.runs[0].reports[0].buttons, buttonSl);
    EXPECT_EQ(read.value.runs[0].reports[1].legSwing, 2500);
    EXPECT_EQ(read.value.runs[0].eventLines, 0u);

    EXPECT_EQ(read.value.runs[1].date, "2020-11-3 9:6:0");
    EXPECT_EQ(read.value.runs[1].headerLine, 8u);
    EXPECT_TRUE(read.value.runs[1].reports.empty());
    EXPECT_EQ(read.value.runs[1].eventLines, 19u);

    EXPECT_EQ(read.value.runs[2].date, "2021-1-10 23:59:59");
    EXPECT_EQ(read.value.runs[2].headerLine, 30u);
    ASSERT_EQ(read.value.runs[2].reports.size(), 1u);
    EXPECT_EQ(read.value.runs[2].reports[0].legSwing, 32767);
}

TEST(RawLog, KeepsARunWithoutReports) {
    // The program found no controller, or ended at once: a header and nothing else.
    const ParseResult<LogContent> read = readLog("\n\n2020-11-3 9:5:7\n\n\n2020-11-3 9:5:9\n" + goodLine);
    ASSERT_TRUE(read.ok) << read.message;
    ASSERT_EQ(read.value.runs.size(), 2u);
    EXPECT_TRUE(read.value.runs[0].reports.empty());
    EXPECT_EQ(read.value.runs[0].eventLines, 0u);
    EXPECT_EQ(read.value.runs[1].reports.size(), 1u);
}

// An event log of a run with the run key is an event log like any other.
TEST(RawLog, TakesTheRunKeysEventsAsEventLines) {
    const ParseResult<LogContent> read = readLog("\n\n2020-11-3 9:5:7\nMODE CHANGE(1)\nLEG UP\nKEY DOWN\nLEG DOWN\nLEG UP\n"
                                 "RUN KEY DOWN\nRUN KEY UP\nKEY UP\nPROGRAM END");
    ASSERT_TRUE(read.ok) << read.line << ": " << read.message;
    ASSERT_EQ(read.value.runs.size(), 1u);
    EXPECT_EQ(read.value.runs[0].eventLines, 9u);
}

// A run with several connections (autoReconnect) is one run: the time without a controller
// stands between the raw lines of two connections.
TEST(RawLog, ReadsTheTimesWithoutAControllerOfARun) {
    const ParseResult<LogContent> read = readLog(header() + goodLine + "NO CONTROLLER FOR 2034 MS\n" + goodLine + goodLine +
                                 "NO CONTROLLER FOR 0 MS\n" + goodLine);
    ASSERT_TRUE(read.ok) << read.line << ": " << read.message;
    ASSERT_EQ(read.value.runs.size(), 1u);
    EXPECT_EQ(read.value.runs[0].reports.size(), 4u);
    ASSERT_EQ(read.value.runs[0].gaps.size(), 2u);
    EXPECT_EQ(read.value.runs[0].gaps[0].beforeReport, 1u);
    EXPECT_EQ(read.value.runs[0].gaps[0].milliseconds, 2034u);
    EXPECT_EQ(read.value.runs[0].gaps[1].beforeReport, 3u);
    EXPECT_EQ(read.value.runs[0].gaps[1].milliseconds, 0u);
}

// A log of both Joy-Cons: the right one's marked lines in slots beside the left one's, a slot
// taking at most one report of each, its swing read as the right one's; marked event lines are
// event lines.
TEST(RawLog, ReadsBothControllersReportsInSlots) {
    const std::string right = "R\t" + rawPacketLine(decodeInputReport(encodeInputReport(ReportReading{JoyCon::right},
                                                                                         buttonSr, 900)));
    const ParseResult<LogContent> read = readLog(header() + goodLine + right + goodLine + goodLine + right + right +
                                                 "R\tNO CONTROLLER FOR 50 MS\n" + right + "LEG UP(R)\n");
    ASSERT_TRUE(read.ok) << read.line << ": " << read.message;
    const LogRun& run = read.value.runs[0];
    // Slots: (L R) (L) (L R) (R) (R)
    ASSERT_EQ(run.reports.size(), 5u);
    ASSERT_EQ(run.rightReports.size(), 5u);
    const std::vector<bool> left{true, true, true, false, false}, rightIn{true, false, true, true, true};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(isReport(run.reports[i]), left[i]) << i;
        EXPECT_EQ(isReport(run.rightReports[i]), rightIn[i]) << i;
    }
    EXPECT_EQ(run.rightReports[0].legSwing, 900);
    EXPECT_EQ(run.rightReports[0].buttons, buttonSr);
    EXPECT_EQ(run.reports[0].legSwing, 100);
    ASSERT_EQ(run.resumes.size(), 1u);
    EXPECT_EQ(run.resumes[0].slot, 4u);
    EXPECT_TRUE(run.resumes[0].right);
    EXPECT_TRUE(run.gaps.empty());
    EXPECT_EQ(run.eventLines, 1u);
}

struct BadLog {
    const char* what;
    std::string text;
    std::size_t line;
    const char* error;  // a part of the message
};

class RawLogRefuses : public testing::TestWithParam<BadLog> {};

TEST_P(RawLogRefuses, NamingTheLine) {
    const ParseResult<LogContent> read = readLog(GetParam().text);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.line, GetParam().line) << read.message;
    EXPECT_NE(read.message.find(GetParam().error), std::string::npos) << read.message;
}


std::vector<std::string> with(std::size_t index, const std::string& number) {
    std::vector<std::string> numbers = standardNumbers();
    numbers[index] = number;
    return numbers;
}

std::vector<std::string> numbersOf(std::size_t count) {
    std::vector<std::string> numbers = standardNumbers();
    numbers.resize(count, "0");
    return numbers;
}

std::string withoutLastTab(std::string line) {
    line.erase(line.size() - 2, 1);
    return line;
}

std::string spaced(std::string line) {
    for (char& c : line)
        if (c == '\t') c = ' ';
    return line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawLogRefuses,
    testing::Values(
        BadLog{"EmptyFile", "", 1, "no run header"},
        BadLog{"OnlyEmptyLines", "\n\n\n", 1, "no run header"},
        BadLog{"ReportsWithoutHeader", goodLine + goodLine, 1, "before the first run header"},
        BadLog{"TooFewNumbers", header() + goodLine + lineOf(numbersOf(64)), 5, "65 numbers expected, found 64"},
        BadLog{"TooManyNumbers", header() + lineOf(numbersOf(66)), 4, "found 66"},
        BadLog{"NumberAbove255", header() + lineOf(with(3, "256")), 4, "number 4 is above 255"},
        BadLog{"NegativeNumber", header() + lineOf(with(21, "-1")), 4, "number 22 is not a decimal number"},
        BadLog{"LastTabMissing", header() + withoutLastTab(goodLine), 4, "number 65 is not followed by a tab"},
        BadLog{"SpacesForTabs", header() + spaced(goodLine), 4, "number 1 is not followed by a tab"},
        BadLog{"CarriageReturnLeft", header() + goodLine.substr(0, goodLine.size() - 1) + "\r\n", 4,
               "not a raw packet line"},
        BadLog{"NotAStandardReport", header() + goodLine + lineOf(with(0, "33")), 5, "first number is 33, not 48"},
        BadLog{"StrayText", header() + goodLine + "walking\n", 5, "neither a raw packet line"},
        BadLog{"GapWithoutMilliseconds", header() + goodLine + "NO CONTROLLER FOR  MS\n", 5, "neither a raw packet line"},
        BadLog{"GapOfMinusOne", header() + goodLine + "NO CONTROLLER FOR -1 MS\n", 5, "neither a raw packet line"},
        BadLog{"GapBeyondTheClock", header() + goodLine + "NO CONTROLLER FOR 4294967296 MS\n", 5,
               "neither a raw packet line"},
        // A date without the empty line of a run header is no header.
        BadLog{"DateInsideARun", header() + goodLine + "2020-11-3 9:6:0\n" + goodLine, 5, "not a raw packet line"},
        BadLog{"LaterRun", header() + goodLine + header() + goodLine + lineOf(numbersOf(12)), 9, "found 12"}),
    [](const testing::TestParamInfo<BadLog>& info) { return info.param.what; });

// A last line without its line feed that does not read is one the program was writing when it
// was cut off: it is left out and named, and the rest is read. A whole last event text, which
// the program writes without a line feed, is no cut.
TEST(RawLog, LeavesOutALastLineThatWasCutOff) {
    const struct {
        const char* what;
        std::string text;
        std::size_t reports;
        std::size_t cutLine;
    } cases[] = {
        {"raw line cut", header() + goodLine + goodLine.substr(0, 40), 1, 5},
        {"raw line cut after a tab", header() + goodLine + goodLine.substr(0, goodLine.find('\t') + 1), 1, 5},
        {"run header cut", header() + goodLine + "\n\n2021-1-", 1, 7},
        {"event text cut", header() + "LOOP STARTING\nPROGRAM E", 0, 5},
        {"whole last event text", header() + "LOOP STARTING\nPROGRAM END", 0, 0},
        {"whole raw line", header() + goodLine + goodLine, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult<LogContent> read = readLog(c.text);
        ASSERT_TRUE(read.ok) << read.line << ": " << read.message;
        ASSERT_EQ(read.value.runs.size(), 1u);
        EXPECT_EQ(read.value.runs[0].reports.size(), c.reports);
        EXPECT_EQ(read.value.cutLine, c.cutLine);
    }
    // Only the last line may be cut: a cut line that is followed by others is refused.
    EXPECT_FALSE(readLog(header() + goodLine.substr(0, 40) + "\n" + goodLine).ok);
}

// A run cut off mid-line, and a later run appended: the later run's header ended the cut line.
// That line is left out and named, the runs on both sides are read; a line that does not read
// anywhere else is still refused.
TEST(RawLog, LeavesOutACutLineThatALaterRunHeaderEnded) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::size_t> reports;  // per run
        std::vector<std::size_t> cutRunEnds;
    } cases[] = {
        {"raw line cut", header() + goodLine + goodLine.substr(0, 40) + header() + goodLine, {1, 1}, {5}},
        {"cut after a tab, two later runs", header() + goodLine.substr(0, goodLine.find('\t') + 1) + header() +
             goodLine + goodLine.substr(0, 9) + header() + goodLine + goodLine, {0, 1, 2}, {4, 8}},
        {"event text cut", header() + "LOOP STARTING\nKEY D" + header() + goodLine, {0, 1}, {5}},
        {"an empty line more before the header", header() + goodLine.substr(0, 40) + "\n" + header() + goodLine,
         {0, 1}, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult<LogContent> read = readLog(c.text);
        ASSERT_TRUE(read.ok) << read.line << ": " << read.message;
        std::vector<std::size_t> reports;
        for (const LogRun& run : read.value.runs) reports.push_back(run.reports.size());
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(read.value.cutRunEnds, c.cutRunEnds);
        EXPECT_EQ(read.value.cutLine, 0u);
    }
    // An empty line and a date that is no run date, or no empty line before the date: refused.
    EXPECT_FALSE(readLog(header() + goodLine.substr(0, 40) + "\n\n2020-11-3\n" + goodLine).ok);
    EXPECT_FALSE(readLog(header() + goodLine.substr(0, 40) + "\n2020-11-3 9:6:0\n" + goodLine).ok);
}

TEST(RawLog, KnowsARunDate) {
    EXPECT_TRUE(isRunDate("2020-11-3 9:5:7"));
    EXPECT_TRUE(isRunDate("1900-1-0 0:0:0"));
    EXPECT_FALSE(isRunDate("2020-11-3"));
    EXPECT_FALSE(isRunDate("2020-11-3 9:5:7 "));
    EXPECT_FALSE(isRunDate("2020-11-3 9:5"));
    EXPECT_FALSE(isRunDate("2020/11/3 9:5:7"));
}

}  // namespace
