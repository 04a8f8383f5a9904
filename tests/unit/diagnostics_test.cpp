#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.hpp"
#include "diagnostics_fixture.hpp"
#include "support/readable_texts.hpp"

namespace {

// Month, day and time carry no leading zeros. The two line ends in front separate a run from
// whatever the file already holds.
constexpr std::string_view header = "\r\n\r\n2020-11-3 9:5:7\r\n";

// A standard report whose buffer starts 48, 7 and is zero from there on.
InputReport knownReport() {
    InputReport report;
    report.buffer[0] = 48;
    report.buffer[1] = 7;
    return report;
}

// Every value is followed by a tab, the last one too, so a raw packet line ends in a tab before
// its CR LF.
std::string zeros(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "0\t";
    return text;
}

// Expects bare line feeds: a text that already had CR LF would come out with two carriage returns.
std::string withDiskLineEnds(std::string_view text) {
    std::string disk;
    for (char c : text) {
        if (c == '\n') disk += '\r';
        disk += c;
    }
    return disk;
}

// The lines of a log as stored; a line feed without its carriage return fails the test.
std::vector<std::string> diskLines(const std::string& disk) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Skips two characters past each match, so neither half of a CR LF ends up in a line.
    for (std::size_t end; (end = disk.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(disk.substr(start, end - start));
    // The rest after the last CR LF counts as a line even when empty: "A\r\n" gives "A" and "",
    // while "A" alone gives just "A".
    lines.push_back(disk.substr(start));
    for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    return lines;
}

// One pair of levels with everything the same sequence of calls must leave behind under it.
struct Destinations {
    int debugDisplay;
    int debugLog;
    std::string console;
    std::optional<std::string> log;  // nullopt: no file at all
    // The input is "ab\n": 'a' means the prompt read nothing, 'b' that it took exactly one
    // character.
    char leftInInput;                // the first character that the Enter prompt left unread
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter,
// so a failure names its two levels.
void PrintTo(const Destinations& d, std::ostream* out) {
    *out << "debugDisplay " << d.debugDisplay << ", debugLog " << d.debugLog;
}

class DestinationTest : public DiagnosticsTest, public ::testing::WithParamInterface<Destinations> {};

// Events get the DEBUG: prefix, the device list does not. PROGRAM END has no line feed after it,
// so the prompt follows on the same line.
const std::string consoleRun = std::string(joyConListText) +
                               "DEBUG:MODE CHANGE(1)\nDEBUG:LEG UP\nDEBUG:PROGRAM END"
                               "DEBUG:PRESS ENTER KEY TO CLOSE THIS WINDOW";
const std::string eventLogRun =
    std::string(header) + withDiskLineEnds(joyConListText) + "MODE CHANGE(1)\r\nLEG UP\r\nPROGRAM END";
// At log level 2 the file holds packets in place of the device list and events: 2 + 63 = 65
// values.
const std::string rawLogRun = std::string(header) + "48\t7\t" + zeros(63) + "\r\n";

// All pairs of display level 0-1 and log level 0-2. The expected console depends on the first
// alone and the expected log on the second alone, so neither output may influence the other.
INSTANTIATE_TEST_SUITE_P(EveryLevel, DestinationTest,
                         ::testing::Values(Destinations{0, 0, "", std::nullopt, 'a'},
                                           Destinations{0, 1, "", eventLogRun, 'a'},
                                           Destinations{0, 2, "", rawLogRun, 'a'},
                                           Destinations{1, 0, consoleRun, std::nullopt, 'b'},
                                           Destinations{1, 1, consoleRun, eventLogRun, 'b'},
                                           Destinations{1, 2, consoleRun, rawLogRun, 'b'}));

TEST_P(DestinationTest, EachOutputReachesOnlyItsPlaces) {
    const Destinations& expected = GetParam();
    testSupport::DeviceRecords list(joyConOnly);
    giveInput("ab\n");

    startConsole();
    openDebugLogAt(levels(expected.debugDisplay, expected.debugLog), fixedTime());
    printDeviceList(list.head());
    reportEvent(DebugEvent::modeChange, 1);
    reportEvent(DebugEvent::legUp, 0);
    recordRawPacket(knownReport());
    reportEvent(DebugEvent::programEnd, 0);
    closeDebugLog();
    waitForEnter();
    EXPECT_EQ(stopConsole(), expected.console);

    // Stops here on a mismatch, so that a missing file is not read below.
    ASSERT_EQ(logExists(), expected.log.has_value());
    if (expected.log) {
        EXPECT_EQ(logOnDisk(), *expected.log);
    }
    EXPECT_EQ(std::getchar(), expected.leftInInput);
}

TEST_F(DiagnosticsTest, LevelOneRunLogsTheWorkedExampleLineByLine) {
    testSupport::DeviceRecords list(joyConOnly);
    openDebugLogAt(levels(0, 1), fixedTime());
    printDeviceList(list.head());
    for (DebugEvent event : {DebugEvent::joyConFound, DebugEvent::deviceOpen, DebugEvent::initStart,
                             DebugEvent::gyroEnabling, DebugEvent::dataModeChange, DebugEvent::lampOff,
                             DebugEvent::loopStarting})
        reportEvent(event, 0);
    // Mode changes print their value in parentheses; the other events here print their text
    // without the 0 passed to them.
    reportEvent(DebugEvent::modeChange, 1);
    reportEvent(DebugEvent::legUp, 0);
    reportEvent(DebugEvent::keyDown, 0);
    reportEvent(DebugEvent::legDown, 0);
    reportEvent(DebugEvent::keyUp, 0);
    reportEvent(DebugEvent::modeChange, 0);
    reportEvent(DebugEvent::programEnd, 0);
    closeDebugLog();

    // The two empty lines at the top come from the header, the one after the product string from
    // the end of the list. None follows PROGRAM END, which is stored without a line end.
    const std::vector<std::string> expected{"",
                                            "",
                                            "2020-11-3 9:5:7",
                                            "Device list",
                                            "vendor_id:1406",
                                            "product_id:8198",
                                            "manufacturer_string:Nintendo",
                                            "product_string:Wireless Gamepad",
                                            "",
                                            "JOY_CON FOUND!!",
                                            "DEVICE OPEN",
                                            "INIT START",
                                            "GYRO ENABLING",
                                            "DATA MODE CHANGE",
                                            "LAMP OFF",
                                            "LOOP STARTING",
                                            "MODE CHANGE(1)",
                                            "LEG UP",
                                            "KEY DOWN",
                                            "LEG DOWN",
                                            "KEY UP",
                                            "MODE CHANGE(0)",
                                            "PROGRAM END"};
    EXPECT_EQ(diskLines(logOnDisk()), expected);
}

TEST_F(DiagnosticsTest, RawPacketLineHoldsAllSixtyFiveBytesInDecimal) {
    InputReport report;
    // One, two and three digits, with 255 and 128 showing that bytes are printed as unsigned
    // numbers.
    const std::uint8_t start[] = {48, 0, 9, 10, 99, 100, 255, 128};
    std::copy(std::begin(start), std::end(start), report.buffer.begin());
    report.buffer[47] = 1;  // the last byte read from the device

    openDebugLogAt(levels(0, 2), fixedTime());
    recordRawPacket(report);
    recordRawPacket(knownReport());
    closeDebugLog();

    // 8 start bytes and 39 zeros fill indexes 0-46, the 1 is index 47, and 17 zeros fill 48-64: 65
    // in all.
    EXPECT_EQ(logOnDisk(), std::string(header) + "48\t0\t9\t10\t99\t100\t255\t128\t" + zeros(39) + "1\t" +
                               zeros(17) + "\r\n" + "48\t7\t" + zeros(63) + "\r\n");
}

// With both Joy-Cons: an event of one leg or controller names it, and the right one's raw lines
// and its time without a connection carry its mark; value 0 and the left one's lines as ever.
TEST_F(DiagnosticsTest, TwoControllersEventsAndRawLinesNameTheirController) {
    openDebugLogAt(levels(0, 1), fixedTime());
    reportEvent(DebugEvent::legUp, 1);
    reportEvent(DebugEvent::legDown, 2);
    reportEvent(DebugEvent::controllerSilent, 2);
    reportEvent(DebugEvent::keyDown, 0);
    reportEvent(DebugEvent::modeChange, 1);
    closeDebugLog();
    EXPECT_EQ(logOnDisk(), std::string(header) +
                               "LEG UP(L)\r\nLEG DOWN(R)\r\nCONTROLLER SILENT, INITIALIZING AGAIN(R)\r\nKEY DOWN\r\n"
                               "MODE CHANGE(1)\r\n");

    std::remove("stepwright.log");
    openDebugLogAt(levels(0, 2), fixedTime());
    recordRawPacket(knownReport(), JoyCon::right);
    recordRawPacket(knownReport(), JoyCon::left);
    recordConnectionGap(120, JoyCon::right);
    closeDebugLog();
    EXPECT_EQ(logOnDisk(), std::string(header) + "R\t48\t7\t" + zeros(63) + "\r\n48\t7\t" + zeros(63) +
                               "\r\nR\tNO CONTROLLER FOR 120 MS\r\n");
}

TEST_F(DiagnosticsTest, RunsAreAppendedWithOneEmptyLineBetweenThem) {
    openDebugLogAt(levels(0, 1), fixedTime());
    // A null list still prints its heading, but not the empty line that ends a list with records.
    printDeviceList(nullptr);
    reportEvent(DebugEvent::programEnd, 0);
    closeDebugLog();
    openDebugLogAt(levels(0, 1), localTime(2021, 1, 15, 23, 59, 0));
    printDeviceList(nullptr);
    closeDebugLog();

    // The first CR LF of the second header ends the unfinished PROGRAM END line and the second
    // makes the empty line. The last "" is what follows the CR LF after "Device list".
    EXPECT_EQ(diskLines(logOnDisk()),
              (std::vector<std::string>{"", "", "2020-11-3 9:5:7", "Device list", "PROGRAM END", "",
                                        "2021-1-15 23:59:0", "Device list", ""}));
}

TEST_F(DiagnosticsTest, LogReachesTheDiskOnlyWhenClosed) {
    openDebugLogAt(levels(0, 1), fixedTime());
    reportEvent(DebugEvent::legUp, 0);
    reportEvent(DebugEvent::keyDown, 0);
    // Even the header is not on disk yet at this point.
    EXPECT_EQ(logOnDisk(), "");
    closeDebugLog();
    EXPECT_EQ(logOnDisk(), std::string(header) + "LEG UP\r\nKEY DOWN\r\n");
}

TEST_F(DiagnosticsTest, UnopenableLogEndsTheProcessWithItsMessageAlone) {
    // A directory of the log's name makes opening it for writing fail, whatever the user's
    // permissions.
    std::filesystem::create_directory("stepwright.log");
    // EXPECT_EXIT runs its block in a child process. Display level 1 would make the later calls
    // print if they were reached, and Eq compares the whole output, so any extra text fails.
    for (int debugLog : {1, 2}) {
        testSupport::DeviceRecords list(joyConOnly);
        // The message goes to standard output; the child's copy of it is sent where the
        // death test reads, to show that nothing follows it.
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                openDebugLogAt(levels(1, debugLog), fixedTime());
                printDeviceList(list.head());
                reportEvent(DebugEvent::initStart, 0);
            },
            ::testing::ExitedWithCode(1), ::testing::Eq("log file error"))
            << "debugLog " << debugLog;
    }
    EXPECT_TRUE(std::filesystem::is_empty("stepwright.log"));
}

// A prompt that kept asking for a character at the end of input would hang here.
TEST_F(DiagnosticsTest, EnterPromptEndsAtOnceAtTheEndOfInput) {
    startConsole();
    openDebugLogAt(levels(1, 0), fixedTime());
    waitForEnter();
    EXPECT_EQ(stopConsole(), "DEBUG:PRESS ENTER KEY TO CLOSE THIS WINDOW");
}

// --- The pause before a console window of the program's own closes ----------------------------

struct PauseCase {
    const char* name;
    // In order: own console, input from it, output to it, no window. The rows that leave out the
    // last rely on it being false.
    platform::ConsoleAttachment console;
    bool enterPromptShown;
    bool due;
};

// The pause needs the first three flags true, the fourth false and no earlier prompt.
TEST(ClosingPauseTest, OnlyAnOwnConsoleWindowThatWasNotKeptOpenYetWaits) {
    const PauseCase cases[] = {
        {"double-click", {true, true, true}, false, true},
        {"double-click, debug display already waited", {true, true, true}, true, false},
        {"started from a console window", {false, true, true}, false, false},
        {"own console, output redirected", {true, true, false}, false, false},
        {"own console, input redirected", {true, false, true}, false, false},
        {"shared console, all redirected", {false, false, false}, false, false},
        {"own console without a window (CREATE_NO_WINDOW)", {true, true, true, true}, false, false},
    };
    for (const PauseCase& c : cases) EXPECT_EQ(closingPauseDue(c.console, c.enterPromptShown), c.due) << c.name;
}

// The debug display's prompt reads its character from anywhere but a console without a window.
TEST(ClosingPauseTest, TheEnterPromptReadsUnlessNobodyCanTypeIn) {
    EXPECT_TRUE(enterPromptWaits({true, true, true, false}));
    EXPECT_TRUE(enterPromptWaits({false, false, false, false}));
    EXPECT_TRUE(enterPromptWaits({true, false, true, true}));  // input from a file or a pipe
    // Just the pair of console input and no window skips the read; whether the console is shared
    // or the output redirected makes no difference.
    EXPECT_FALSE(enterPromptWaits({true, true, true, true}));
    EXPECT_FALSE(enterPromptWaits({false, true, false, true}));
}

constexpr platform::ConsoleAttachment ownConsole{true, true, true};

TEST_F(DiagnosticsTest, ClosingPauseShowsItsPromptAndReadsOneCharacter) {
    giveInput("ab\n");
    startConsole();
    // With display level 0 waitForEnter neither prints nor reads, so the 'a' is left for
    // waitBeforeClosing.
    openDebugLogAt(levels(0, 0), fixedTime());
    waitForEnter();
    waitBeforeClosing(ownConsole);
    EXPECT_EQ(stopConsole(), testSupport::readable::closingPrompt);  // as the Linux console shows it
    EXPECT_EQ(std::getchar(), 'b');
}

// waitBeforeClosing is told only about the console, so that the prompt was already shown must be
// remembered from waitForEnter. Swapping the two calls would test something else.
TEST_F(DiagnosticsTest, ClosingPauseStaysAwayOnceTheDebugPromptHasWaited) {
    giveInput("ab\n");
    startConsole();
    openDebugLogAt(levels(1, 0), fixedTime());
    waitForEnter();
    waitBeforeClosing(ownConsole);
    EXPECT_EQ(stopConsole(), "DEBUG:PRESS ENTER KEY TO CLOSE THIS WINDOW");
    // One character gone in total: waitForEnter took 'a' and the closing pause took none.
    EXPECT_EQ(std::getchar(), 'b');
}

}  // namespace
