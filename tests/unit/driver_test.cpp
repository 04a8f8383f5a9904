#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "driver/console_texts.hpp"
#include "driver/driver.hpp"
#include "driver/version.hpp"
#include "fakes/fake_world.hpp"
#include "support/readable_texts.hpp"

namespace {

using Calls = std::vector<std::string>;

Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string print(std::string_view text) { return "print " + std::string(text); }

// The settings the fake file gives; the fakes name them by upArrowMode.
constexpr std::int32_t upArrowMode = 7;
const std::string pressKey = "pressKey upArrowMode=7";
const std::string releaseKey = "releaseKey upArrowMode=7";

std::string event(const char* name, int value = 0) {
    return std::string("reportEvent ") + name + " " + std::to_string(value);
}

// Start-up from the banner to the controller search.
Calls startUp() {
    Calls calls{"beginConsole", "keepConsoleOpenAtEnd"};
    for (std::string_view line : consoleTexts::banner) calls.push_back(print(line));
    calls = calls + Calls{"loadSettings", print(consoleTexts::initializing), "enumerateControllers",
                          print(consoleTexts::initializeComplete), "watchOutsideRequests", "openDebugLog upArrowMode=7",
                          "printDeviceList list"};
    for (std::string_view line : consoleTexts::instructions) calls.push_back(print(line));
    return calls + Calls{"prepareKeyRecord upArrowMode=7", "beginTimerResolution", "openJoyConL list"};
}

// The controller found, opened and initialized, each step reported where it happens.
const Calls controllerStart = {
    event("joyConFound"),  event("deviceOpen"),   event("initStart"),
    "initializeController joyCon", event("gyroEnabling"), event("dataModeChange"),
    event("lampOff"),      event("loopStarting"),
};

Calls shutdown(const std::string& handle) {
    return {"closeDebugLog",          "endTimerResolution", "releaseEnumeration list", "closeController " + handle,
            "stopWatchingOutsideRequests", "waitForEnter"};
}

Calls cycle(std::size_t report) {
    return {"sleep 1", "readStandardReport joyCon", "recordRawPacket #" + std::to_string(report)};
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override { resetWorld(); }

    static void resetWorld() {
        fake::reset();
        fake::world().settings.upArrowMode = upArrowMode;
        fake::world().search = SearchOutcome::opened;
    }

    // Appends `times` reports; each carries its index in bytes 1-2 so that it can be told apart.
    static void addReports(std::uint8_t buttons, std::int16_t legSwing, int times) {
        std::vector<InputReport>& reports = fake::world().reports;
        for (int i = 0; i < times; ++i) {
            ReportBuffer buffer = encodeInputReport(buttons, legSwing);
            buffer[1] = static_cast<std::uint8_t>(reports.size() & 0xFF);
            buffer[2] = static_cast<std::uint8_t>(reports.size() >> 8);
            reports.push_back(decodeInputReport(buffer));
        }
    }

    // Byte 2, the battery's, of the reports from `first` on (addReports leaves the index there).
    static void setBattery(std::size_t first, std::uint8_t byte) {
        std::vector<InputReport>& reports = fake::world().reports;
        for (std::size_t i = first; i < reports.size(); ++i) {
            ReportBuffer buffer = reports[i].buffer;
            buffer[2] = byte;
            reports[i] = decodeInputReport(buffer);
        }
    }

    // The calls of a run that reads `reports` reports, with the actions carried out after each.
    static Calls loop(std::size_t reports, const std::map<std::size_t, Calls>& actionsAfter) {
        Calls calls = startUp() + controllerStart;
        for (std::size_t i = 0; i < reports; ++i) {
            calls = calls + cycle(i);
            if (auto found = actionsAfter.find(i); found != actionsAfter.end()) calls = calls + found->second;
        }
        return calls;
    }
};

// --- The ends of a run -------------------------------------------------------------------------

struct EndRow {
    const char* name;
    SearchOutcome search;
    bool keyboardReady;
    Calls afterSearch;
    std::string closedHandle;
    int status;
};

TEST_F(DriverTest, EndsWithoutAControllerToUse) {
    const std::vector<EndRow> rows = {
        {"no Joy-Con(L) listed", SearchOutcome::notFound, true, {print(consoleTexts::notFound)}, "null", 0},
        {"no Joy-Con(L) listed and no keyboard", SearchOutcome::notFound, false, {print(consoleTexts::notFound)}, "null", 0},
        {"listed but not opened",
         SearchOutcome::openFailed,
         true,
         {event("joyConFound"), print(consoleTexts::cannotOpen), print("open hint\n")},
         "null",
         1},
        {"opened without a keyboard to press",
         SearchOutcome::opened,
         false,
         {event("joyConFound"), event("deviceOpen")},
         "joyCon",
         1},
    };
    for (const EndRow& row : rows) {
        SCOPED_TRACE(row.name);
        resetWorld();
        fake::world().search = row.search;
        fake::world().keyboardReady = row.keyboardReady;
        addReports(buttonSr, 0, 200);

        EXPECT_EQ(runStepwright(), row.status);
        EXPECT_EQ(fake::world().calls, startUp() + row.afterSearch + shutdown(row.closedHandle));
    }
}

// With autoReconnect the search goes on every second (100 waits of 10 ms) until the Joy-Con
// opens; one that is listed but cannot be opened is told once for each time it appears.
TEST_F(DriverTest, WaitingTellsAFailedOpenOnceForEachAppearance) {
    using enum SearchOutcome;
    const std::string search = "openJoyConL list";
    const std::string cannotOpen = print(consoleTexts::cannotOpen), waiting = print(consoleTexts::waiting);
    const struct {
        const char* name;
        std::vector<SearchOutcome> searches;
        Calls told;  // the searches and the texts about them, in order
    } rows[] = {
        {"none at start",
         {notFound, openFailed, openFailed, notFound, openFailed, opened},
         {search, waiting, search, cannotOpen, search, search, search, cannotOpen, search}},
        {"not opened at start", {openFailed, openFailed, opened}, {search, cannotOpen, waiting, search, search}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        resetWorld();
        fake::world().settings.autoReconnect = 1;
        fake::world().searches = row.searches;
        addReports(buttonSr, 0, 101);
        EXPECT_EQ(runStepwright(), 0);

        const Calls& calls = fake::world().calls;
        Calls told;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(told),
                     [&](const std::string& call) { return call == search || call == cannotOpen || call == waiting; });
        EXPECT_EQ(told, row.told);
        const std::size_t waits = row.searches.size() - 1;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "sleep 10"), static_cast<std::ptrdiff_t>(100 * waits));
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "enumerateControllers"), static_cast<std::ptrdiff_t>(1 + waits));
        // Each list of the wait is released at once; the first at the end.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "releaseEnumeration list"), static_cast<std::ptrdiff_t>(1 + waits));
        EXPECT_EQ(std::count(calls.begin(), calls.end(), event("loopStarting")), 1);
        EXPECT_EQ(calls.back(), "waitForEnter");
    }
}

TEST_F(DriverTest, SrHeldFromTheFirstReportEndsWithTheHundredAndFirst) {
    addReports(buttonSr, 0, 101);
    addReports(0, 0, 5);  // never read

    EXPECT_EQ(runStepwright(), 0);
    EXPECT_EQ(fake::world().calls, loop(101, {}) + Calls{event("programEnd")} + shutdown("joyCon"));
}

TEST_F(DriverTest, CarriesOutEachReportsActionsInTheirOrderBeforeTheNextRead) {
    fake::world().settings.prsKeyTime = 200;  // the clock moves 1 ms per cycle
    fake::world().settings.legUpThreshold = 1000;
    addReports(buttonSl, 0, 101);     // 0-100: conversion on at 100
    addReports(0, 1001, 1);           // 101: lift
    addReports(0, 0, 201);            // 102-302: leg down at once, key up 201 ms after the lift
    addReports(0, 1001, 1);           // 303: lift
    addReports(buttonSr, 1001, 101);  // 304-404: stop at 404 with the key down

    EXPECT_EQ(runStepwright(), 0);
    const Calls expected = loop(405, {
                                         {100, {event("modeChange", 1), "showLamp joyCon 1"}},
                                         {101, {event("legUp"), pressKey, event("keyDown")}},
                                         {102, {event("legDown")}},
                                         {302, {event("keyUp"), releaseKey}},
                                         {303, {event("legUp"), pressKey, event("keyDown")}},
                                         {404, {event("keyUp"), releaseKey}},
                                     }) +
                           Calls{"showLamp joyCon 0", event("programEnd")} + shutdown("joyCon");
    EXPECT_EQ(fake::world().calls, expected);
}

TEST_F(DriverTest, SlAndSrTogetherLightTheLampAndPutItOutAfterTheLoop) {
    addReports(buttonSl | buttonSr, 0, 101);

    EXPECT_EQ(runStepwright(), 0);
    const Calls expected = loop(101, {{100, {event("modeChange", 1), "showLamp joyCon 1"}}}) +
                           Calls{"showLamp joyCon 0", event("programEnd")} + shutdown("joyCon");
    EXPECT_EQ(fake::world().calls, expected);
}

TEST_F(DriverTest, AControllerThatGoesAwayLetsTheKeyUpAndEndsWithOne) {
    fake::world().settings.prsKeyTime = 200;
    fake::world().settings.legUpThreshold = 1000;
    addReports(buttonSl, 0, 101);
    addReports(0, 1001, 1);

    EXPECT_EQ(runStepwright(), 1);
    // The lamp stays as it is and no programEnd is reported: nothing more reaches the device.
    const Calls expected = loop(102, {
                                         {100, {event("modeChange", 1), "showLamp joyCon 1"}},
                                         {101, {event("legUp"), pressKey, event("keyDown")}},
                                     }) +
                           Calls{"sleep 1", "readStandardReport joyCon", event("keyUp"), releaseKey,
                                 print(consoleTexts::connectionLost)} +
                           shutdown("joyCon");
    EXPECT_EQ(fake::world().calls, expected);
}

// rumble 1: the connection paced before its initialization and the motor on after it; a pulse
// that plays when the controller goes away is stopped before the word and before the handle is
// closed. Without rumble none of these calls is made.
TEST_F(DriverTest, ARumblingControllerThatGoesAwayHasItsPulseStopped) {
    for (const std::int32_t rumble : {0, 1}) {
        SCOPED_TRACE(rumble);
        resetWorld();
        fake::world().settings.rumble = rumble;
        addReports(buttonSl, 0, 101);
        addReports(0, 0, 3);
        fake::world().pendingBefore[102] = 40;  // poll steps enough for the pulse to begin

        EXPECT_EQ(runStepwright(), 1);
        const Calls& calls = fake::world().calls;
        const auto at = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
        const auto end = static_cast<std::ptrdiff_t>(calls.size());
        if (rumble == 0) {
            for (const char* call : {"paceOutputReports joyCon", "enableRumble joyCon", "sendRumble joyCon pulse",
                                     "stopRumble joyCon"})
                EXPECT_EQ(at(call), end) << call;
            continue;
        }
        EXPECT_LT(at("paceOutputReports joyCon"), at("initializeController joyCon"));
        EXPECT_EQ(at("enableRumble joyCon"), at(event("lampOff")) + 1);
        EXPECT_GT(at("sendRumble joyCon pulse"), at("showLamp joyCon 1"));
        EXPECT_LT(at("sendRumble joyCon pulse"), at("stopRumble joyCon"));
        EXPECT_LT(at("stopRumble joyCon"), at(print(consoleTexts::connectionLost)));
        EXPECT_LT(at(print(consoleTexts::connectionLost)), at("closeController joyCon"));
    }
}

// --- The battery ------------------------------------------------------------------------------

// The word and the event come at the report that first shows the level, right after it is
// recorded and before the detector's actions for it.
TEST_F(DriverTest, TheBatteryIsToldAtTheReportWhereItComesDown) {
    namespace texts = consoleTexts;
    addReports(0, 0, 2);
    setBattery(0, 0x8e);  // 0-1: full
    addReports(0, 0, 2);
    setBattery(2, 0x4e);  // 2-3: low
    addReports(buttonSl | buttonSr, 0, 101);
    setBattery(4, 0x2e);  // 4-104: critical; conversion on and the end at 104

    EXPECT_EQ(runStepwright(), 0);
    const Calls expected = loop(105, {
                                         {2, {print(texts::batteryLow), event("batteryLow")}},
                                         {4, {print(texts::batteryCritical), event("batteryCritical")}},
                                         {104, {event("modeChange", 1), "showLamp joyCon 1"}},
                                     }) +
                           Calls{"showLamp joyCon 0", event("programEnd")} + shutdown("joyCon");
    EXPECT_EQ(fake::world().calls, expected);
}

// After "connection lost", the battery as the likely reason when it was critical within the
// last minute; the clock moves 1 ms a poll step.
TEST_F(DriverTest, AConnectionLostSoonAfterACriticalLevelNamesTheBattery) {
    const struct {
        const char* name;
        std::uint8_t lastLevel;
        int silentSteps;  // before a last report that says nothing of the battery
        bool named;
    } rows[] = {
        {"critical, lost at once", 0x2e, 0, true},
        {"critical, silent for a minute", 0x2e, 59990, true},
        {"critical, silent for longer", 0x2e, 60010, false},
        {"low, lost at once", 0x4e, 0, false},
        {"critical while charging", 0x3e, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        resetWorld();
        addReports(0, 0, 1);
        setBattery(0, row.lastLevel);
        addReports(0, 0, 1);
        fake::world().pendingBefore[1] = row.silentSteps;

        EXPECT_EQ(runStepwright(), 1);
        const Calls& calls = fake::world().calls;
        const auto lost = std::find(calls.begin(), calls.end(), print(consoleTexts::connectionLost));
        ASSERT_NE(lost, calls.end());
        EXPECT_EQ(*std::next(lost), row.named ? print(consoleTexts::batteryProbablyEmpty) : "closeDebugLog");
        EXPECT_EQ(std::count(calls.begin(), calls.end(), print(consoleTexts::batteryProbablyEmpty)), row.named ? 1 : 0);
    }
}

// --- Whether the game can get the keys ---------------------------------------------------------

// After each key-down has gone out, the foreground window is looked at, each window once while it
// stays the last one checked, and this process's elevation is asked once. The first window of an
// elevated process is told, on the console and as an event, once a run: later key-downs ask nothing.
TEST_F(DriverTest, AGameRunningElevatedIsToldOnceAfterTheKeyDownWentOut) {
    fake::world().settings.prsKeyTime = 200;
    fake::world().settings.legUpThreshold = 1000;
    fake::world().elevation = fake::World::ElevationScript{
        platform::Elevation::notElevated, {5, 5, 9}, {{5, platform::Elevation::notElevated}, {9, platform::Elevation::elevated}}};
    addReports(buttonSl, 0, 101);  // 0-100: conversion on at 100
    for (int lift = 0; lift < 4; ++lift) {
        addReports(0, 1001, 1);    // 101, 303, 505, 707: a lift
        addReports(0, 0, 201);     // the key up 201 ms later
    }
    addReports(buttonSr, 0, 101);  // 909-1009: stop

    EXPECT_EQ(runStepwright(), 0);
    const Calls pressed = {event("legUp"), pressKey, event("keyDown")};
    const Calls released = {event("keyUp"), releaseKey};
    const Calls expected =
        loop(1010, {
                       {100, {event("modeChange", 1), "showLamp joyCon 1"}},
                       {101, pressed + Calls{"ownElevation", "foregroundWindow 5", "windowElevation 5"}},
                       {102, {event("legDown")}},
                       {302, released},
                       {303, pressed + Calls{"foregroundWindow 5"}},
                       {304, {event("legDown")}},
                       {504, released},
                       {505, pressed + Calls{"foregroundWindow 9", "windowElevation 9",
                                             print(consoleTexts::gameRunsElevated), event("gameElevated")}},
                       {506, {event("legDown")}},
                       {706, released},
                       {707, pressed},
                       {708, {event("legDown")}},
                       {908, released},
                   }) +
        Calls{"showLamp joyCon 0", event("programEnd")} + shutdown("joyCon");
    EXPECT_EQ(fake::world().calls, expected);
}

// --- Between reports, and requests from outside -----------------------------------------------

// A controller that sends nothing after a lift: the hold time is tested at every poll step, and
// the key comes up 201 ms after the lift (the clock moves only with the sleeps), no report needed.
TEST_F(DriverTest, StepsWithoutAReportLetTheKeyUpOnTime) {
    fake::world().settings.prsKeyTime = 200;
    fake::world().settings.legUpThreshold = 1000;
    addReports(buttonSl, 0, 101);
    addReports(0, 1001, 1);  // 101: lift
    addReports(buttonSr, 0, 101);
    fake::world().pendingBefore[102] = 300;

    EXPECT_EQ(runStepwright(), 0);
    const Calls& calls = fake::world().calls;
    const auto keyDown = std::find(calls.begin(), calls.end(), event("keyDown"));
    const auto keyUp = std::find(keyDown, calls.end(), event("keyUp"));
    ASSERT_NE(keyUp, calls.end());
    EXPECT_EQ(std::count(keyDown, keyUp, "sleep 1"), 201);
    EXPECT_EQ(*std::next(keyUp), releaseKey);
    EXPECT_LT(keyUp, std::find(calls.begin(), calls.end(), "recordRawPacket #102"));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), releaseKey), 1);
}

std::string callsText(const Calls& calls) {
    std::string text = "calls:\n";
    for (const std::string& call : calls) text += call + "\n";
    return text;
}

// An end asked for from outside ends the run as SR does, seen within one poll step: the key up,
// the lamp out, programEnd, the log closed and the rest of shutdown; then the process ends as the
// request would have ended it, without waiting for Enter.
TEST_F(DriverTest, AnEndFromOutsideEndsTheRunCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        int pendingSteps;  // before report 102, during whose read the request comes
    } rows[] = {{"while reports come", 0}, {"while the controller is silent", 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        resetWorld();
        fake::world().settings.prsKeyTime = 60000;
        fake::world().settings.legUpThreshold = 1000;
        addReports(buttonSl, 0, 101);
        addReports(0, 1001, 1);  // 101: lift
        addReports(0, 0, 10);
        fake::world().pendingBefore[102] = row.pendingSteps;
        fake::world().requestAt[102] = platform::OutsideRequest::end;

        Calls expected = loop(102, {
                                       {100, {event("modeChange", 1), "showLamp joyCon 1"}},
                                       {101, {event("legUp"), pressKey, event("keyDown")}},
                                   });
        expected = expected + Calls{"sleep 1", "readStandardReport joyCon"};
        if (row.pendingSteps > 0) expected.push_back("sleep 1");
        else expected = expected + Calls{"recordRawPacket #102", event("legDown")};
        expected = expected + Calls{event("keyUp"), releaseKey, "showLamp joyCon 0", event("programEnd")} +
                   shutdown("joyCon");
        expected.back() = "endAsRequested";  // in place of waitForEnter
        EXPECT_EXIT(runStepwright(), ::testing::ExitedWithCode(130), ::testing::EndsWith(callsText(expected)));
    }
}

// Ctrl+Z: the key up through the detector, the log written out, the process stopped; once it goes
// on, the run goes on, and the next lift presses the key again.
TEST_F(DriverTest, ASuspendLetsTheKeyUpThenTheRunGoesOn) {
    fake::world().settings.prsKeyTime = 60000;
    fake::world().settings.legUpThreshold = 1000;
    addReports(buttonSl, 0, 101);
    addReports(0, 1001, 1);  // 101: lift
    addReports(0, 0, 1);     // 102: leg down; Ctrl+Z during its read
    addReports(0, 1001, 1);  // 103: lift
    addReports(buttonSr, 0, 101);
    fake::world().requestAt[102] = platform::OutsideRequest::suspend;

    EXPECT_EQ(runStepwright(), 0);
    const Calls expected = loop(205, {
                                         {100, {event("modeChange", 1), "showLamp joyCon 1"}},
                                         {101, {event("legUp"), pressKey, event("keyDown")}},
                                         {102, {event("legDown"), event("keyUp"), releaseKey, "flushDebugLog",
                                                "suspendProcess"}},
                                         {103, {event("legUp"), pressKey, event("keyDown")}},
                                         {104, {event("legDown")}},
                                         {204, {event("keyUp"), releaseKey}},
                                     }) +
                           Calls{"showLamp joyCon 0", event("programEnd")} + shutdown("joyCon");
    EXPECT_EQ(fake::world().calls, expected);
}

// --- Start-up errors end the process where they happen -----------------------------------------

TEST_F(DriverTest, ASettingsErrorEndsTheProcessWithOneAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fake::world().settingsFail = true;
    Calls expected{"beginConsole", "keepConsoleOpenAtEnd"};
    for (std::string_view line : consoleTexts::banner) expected.push_back(print(line));
    expected = expected + Calls{"loadSettings", "endProcess 1"};

    EXPECT_EXIT(runStepwright(), ::testing::ExitedWithCode(1), ::testing::EndsWith(callsText(expected)));
}

TEST_F(DriverTest, ALogFileErrorEndsTheProcessWithOneAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fake::world().logFail = true;
    Calls expected = startUp();
    expected.resize(expected.size() - consoleTexts::instructions.size() - 4);  // up to openDebugLog
    ASSERT_EQ(expected.back(), "openDebugLog upArrowMode=7");
    expected.push_back("endProcess 1");

    EXPECT_EXIT(runStepwright(), ::testing::ExitedWithCode(1), ::testing::EndsWith(callsText(expected)));
}

// --- Console texts -----------------------------------------------------------------------------

TEST(ConsoleTextsTest, BannerIsFramedTwentyFourColumnsWide) {
    const std::vector<std::string> expected = {
        "+----------------------+\n",
        "|      Stepwright      |\n",
        "|   lift a leg, walk   |\n",
        consoleTexts::versionLine(STEPWRIGHT_VERSION),
        "+----------------------+\n\n",
    };
    EXPECT_EQ(std::vector<std::string>(consoleTexts::banner.begin(), consoleTexts::banner.end()), expected);
}

TEST(ConsoleTextsTest, VersionLineCentresTheVersionBetweenTheBars) {
    struct Row {
        const char* version;
        const char* line;
    };
    for (const Row row : {Row{"1.0.0", "|        v1.0.0        |\n"}, Row{"1.10.0", "|       v1.10.0        |\n"},
                          Row{"12.345.6789", "|     v12.345.6789     |\n"}}) {
        EXPECT_EQ(consoleTexts::versionLine(row.version), row.line);
    }
}

// Each text is the Shift_JIS form of what the console shows.
TEST(ConsoleTextsTest, AreTheShiftJisBytesOfTheirReadableForm) {
    namespace readable = testSupport::readable;
    struct Row {
        std::string_view text;
        std::string_view readable;
    };
    std::vector<Row> rows = {{consoleTexts::initializing, readable::initializing},
                             {consoleTexts::initializeComplete, readable::initializeComplete},
                             {consoleTexts::notFound, readable::notFound},
                             {consoleTexts::cannotOpen, readable::cannotOpen},
                             {consoleTexts::connectionLost, readable::connectionLost},
                             {consoleTexts::waiting, readable::waiting},
                             {consoleTexts::connected, readable::connected},
                             {consoleTexts::batteryLow, readable::batteryLow},
                             {consoleTexts::batteryCritical, readable::batteryCritical},
                             {consoleTexts::batteryProbablyEmpty, readable::batteryProbablyEmpty},
                             {consoleTexts::gameRunsElevated, readable::gameRunsElevated},
                             {consoleTexts::notFoundR, readable::notFoundR},
                             {consoleTexts::cannotOpenR, readable::cannotOpenR},
                             {consoleTexts::connectionLostR, readable::connectionLostR},
                             {consoleTexts::waitingR, readable::waitingR},
                             {consoleTexts::connectedR, readable::connectedR},
                             {consoleTexts::batteryLowR, readable::batteryLowR},
                             {consoleTexts::batteryCriticalR, readable::batteryCriticalR},
                             {consoleTexts::batteryProbablyEmptyR, readable::batteryProbablyEmptyR}};
    for (std::size_t i = 0; i < consoleTexts::instructions.size(); ++i) {
        rows.push_back({consoleTexts::instructions[i], readable::instructions[i]});
        rows.push_back({consoleTexts::instructionsRight[i], readable::instructionsRight[i]});
        rows.push_back({consoleTexts::instructionsBoth[i], readable::instructionsBoth[i]});
    }
    for (const Row& row : rows) EXPECT_EQ(row.text, testSupport::toShiftJis(row.readable)) << row.readable;
}

TEST(ConsoleTextsTest, InstructionsInTheirOrder) {
    EXPECT_EQ(consoleTexts::instructions[0], "Japanese:\n");
    EXPECT_EQ(consoleTexts::instructions[5], "\n");
    EXPECT_EQ(consoleTexts::instructions[6], "English:\n");
    EXPECT_EQ(consoleTexts::instructions[7], "Insert Joy-Con(L) to holster, wear it to leg.\n");
    EXPECT_EQ(consoleTexts::instructions[8],
              "Press SL button of Joy-Con(L) to convert start(press for a while to prevent mistouch).\n");
    EXPECT_EQ(consoleTexts::instructions[9], "Press SL button again to stop the convert.\n");
    EXPECT_EQ(consoleTexts::instructions[10], "Press SR button to stop convert and this program.\n\n");
}

}  // namespace
