// Whole-program runs with a controller that tells its battery level: the warnings at the reports
// where the level comes down, once each, and the battery named when the controller goes away
// soon after a critical level. Runs whose controller says nothing of its battery print nothing
// of it.

#include <gtest/gtest.h>

#include <filesystem>

#include "harness.hpp"

namespace e2e {
namespace {

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Low at the first low report, critical at the first critical one, each once; neither while
// charging, nor again at low after the charger, nor when the controller stops saying.
TEST(SimulatedProgram, TheBatteryIsToldOnceAtEachLevelAsItRunsDown) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 60000, .debugDisplay = 1, .debugLog = 1}.text());
    box.useScenario("battery_walk.scn");
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 0);

    std::vector<std::string_view> console = startupTexts();
    console.insert(console.end(), {"DEBUG:LEG UP\n", "DEBUG:KEY DOWN\n", "DEBUG:LEG DOWN\n", "DEBUG:LEG UP\n",
                                   texts::batteryLow, "DEBUG:BATTERY LOW\n", "DEBUG:LEG DOWN\n", "DEBUG:LEG UP\n",
                                   texts::batteryCritical, "DEBUG:BATTERY CRITICAL\n", "DEBUG:LEG DOWN\n",
                                   "DEBUG:KEY UP\n", "DEBUG:PROGRAM END"});
    EXPECT_EQ(missingInOrder(run.out, console), "") << run.out;
    EXPECT_EQ(occurrences(run.out, texts::batteryLow), 1u) << run.out;
    EXPECT_EQ(occurrences(run.out, texts::batteryCritical), 1u) << run.out;
    EXPECT_EQ(occurrences(run.out, "DEBUG:BATTERY"), 2u) << run.out;
    EXPECT_EQ(run.out.find(texts::batteryProbablyEmpty), std::string::npos) << run.out;

    // In the log, each warning between the lift at the level before and the leg put down at the
    // first report of its own level.
    const std::string log = box.logText();
    EXPECT_TRUE(log.ends_with("MODE CHANGE(1)\nLEG UP\nKEY DOWN\nLEG DOWN\nLEG UP\nBATTERY LOW\nLEG DOWN\nLEG UP\n"
                              "BATTERY CRITICAL\nLEG DOWN\nKEY UP\nPROGRAM END"))
        << log;
    EXPECT_EQ(occurrences(log, "BATTERY"), 2u) << log;
    EXPECT_EQ(run.trace.ofKind("deliver").size(), 230u);
}

// The controller goes away soon after a critical level: after the usual words of the loss, the
// battery as the likely reason.
TEST(SimulatedProgram, AConnectionLostAfterACriticalLevelNamesTheBattery) {
    Sandbox box;
    box.writeFile("setting.cfg", SettingsFile{.prsKeyTime = 60000}.text());
    box.useScenario("battery_empty.scn");
    const RunResult run = box.run(Program::simulated);
    EXPECT_RUN(run, 1);

    std::vector<std::string_view> console = startupTexts();
    console.insert(console.end(),
                   {texts::batteryLow, texts::batteryCritical, texts::connectionLost, texts::batteryProbablyEmpty});
    EXPECT_EQ(missingInOrder(run.out, console), "") << run.out;
    EXPECT_TRUE(run.out.ends_with(std::string(texts::connectionLost) + std::string(texts::batteryProbablyEmpty)))
        << run.out;
    // The run began at low: said once, at its first report.
    EXPECT_EQ(occurrences(run.out, texts::batteryLow), 1u) << run.out;
    const std::vector<TraceLine> keys = run.trace.ofKind("sendinput");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_GT(position(run.trace.find("sendinput", position(run.trace.find("sendinput")) + 1)),
              position(run.trace.find("lost")));
}

// A level that flaps between two readings at every report: one word on the console, one event
// on the debug display and one in the log, not one for every flap.
TEST(SimulatedProgram, AFlappingBatteryLevelIsToldOnce) {
    const struct {
        const char* name;
        const char* first;
        const char* second;
        std::string_view said;
        const char* event;
    } cases[] = {
        {"low and medium", "0x4e", "0x6e", texts::batteryLow, "BATTERY LOW"},
        {"critical and low", "0x2e", "0x4e", texts::batteryCritical, "BATTERY CRITICAL"},
        {"low, and full while charging", "0x4e", "0x9e", texts::batteryLow, "BATTERY LOW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string scenario = sim::leftJoyCon() + "interval 0\n";
        for (int i = 0; i < 1000; ++i)
            scenario += std::string("report battery=") + c.first + "\nreport battery=" + c.second + "\n";
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.debugDisplay = 1, .debugLog = 1}.text());
        box.writeScenario(scenario + sim::srHold());
        const RunResult run = box.run(Program::simulated);
        EXPECT_RUN(run, 0);
        EXPECT_EQ(run.trace.ofKind("deliver").size(), 2000u + holdReports);
        EXPECT_EQ(occurrences(run.out, c.said), 1u) << run.out;
        EXPECT_EQ(occurrences(run.out, "DEBUG:BATTERY"), 1u) << run.out;
        EXPECT_EQ(occurrences(run.out, std::string("DEBUG:") + c.event + "\n"), 1u) << run.out;
        EXPECT_EQ(occurrences(box.logText(), "BATTERY"), 1u) << box.logText();
        EXPECT_EQ(occurrences(box.logText(), std::string(c.event) + "\n"), 1u) << box.logText();
    }
}

// The scenarios whose controller says nothing of its battery (byte 2 is 0): no battery word on
// the console or in the log, at either debug level.
TEST(SimulatedProgram, AControllerThatSaysNothingOfItsBatteryGetsNoWordOfIt) {
    for (const auto& entry : std::filesystem::directory_iterator(STEPWRIGHT_E2E_SCENARIOS)) {
        const std::string name = entry.path().filename().string();
        if (testSupport::readFile(entry.path()).find("battery=") != std::string::npos) continue;
        SCOPED_TRACE(name);
        Sandbox box;
        box.writeFile("setting.cfg", SettingsFile{.debugDisplay = 1, .debugLog = 1}.text());
        box.useScenario(name);
        const RunResult run = box.run(Program::simulated);
        ASSERT_FALSE(run.timedOut) << run.out;
        for (std::string_view text : {texts::batteryLow, texts::batteryCritical, texts::batteryProbablyEmpty})
            EXPECT_EQ(run.out.find(text), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("BATTERY"), std::string::npos) << run.out;
        EXPECT_EQ(box.logText().find("BATTERY"), std::string::npos) << box.logText();
    }
}

}  // namespace
}  // namespace e2e
