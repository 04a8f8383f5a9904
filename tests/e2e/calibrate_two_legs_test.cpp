// Whole-program runs of the guided calibration with the right Joy-Con alone (joyConMode 1) and
// with both (joyConMode 2): every controller worn read in each phase, each leg's sign found from
// its walk and written, and with both the values that the two legs' rules share.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <regex>

#include "calibration_checks.hpp"
#include "harness.hpp"
#include "sim/calibration_scenario.hpp"

namespace e2e {
namespace {

namespace calibration = texts::calibration;
using testSupport::filled;

constexpr std::uint16_t right = 0x2007;

// The start of a leg's line in the results, up to its prsKeyTime: its controller, typical step and
// legUpThreshold.
std::string legLineStart(std::string_view controller, std::string_view step, std::string_view threshold) {
    const std::string line = filled(calibration::legValues, {controller, step, threshold});
    return line.substr(0, line.find("%v"));
}

// A calibration to be answered with Enter, and what it must write and show.
struct CalibrationCase {
    const char* name;
    SettingsFile before;
    std::string scenario;
    std::string_view intro;             // the introduction's line that names the controllers
    std::vector<std::string> legLines;  // each leg's line, as legLineStart gives it
    int legUpThreshold;                 // the one written
    // The file written, given the prsKeyTime and runKeyTime found.
    std::function<std::string(int prsKeyTime, int runKeyTime)> after;
};

// The file written is the old one with only the values' lines changed, the missing ones added in
// the order the calibration writes them; the results show each leg's line, then the values.
void expectCalibration(const CalibrationCase& c) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.writeFile("setting.cfg", c.before.text());
    box.writeScenario(c.scenario);
    const RunResult run = box.run(Program::simulated, std::chrono::seconds(90), {},
                                  Launch{.arguments = {"--calibrate"}, .input = "\n"});
    EXPECT_RUN(run, 0);
    EXPECT_EQ(box.readFile("setting.cfg.bak"), c.before.text());
    const std::string after = box.readFile("setting.cfg").value_or("");
    const int prsKeyTime = valueOf(after, "prsKeyTime");
    const int runKeyTime = valueOf(after, "runKeyTime");
    EXPECT_GE(prsKeyTime, 1110) << run.out;  // 1.1 strides of 1005 ms
    EXPECT_LE(prsKeyTime, 1130);
    EXPECT_GT(runKeyTime, 600);  // between the jog's strides and the walk's
    EXPECT_LT(runKeyTime, 1005);
    EXPECT_EQ(after, c.after(prsKeyTime, runKeyTime));

    const bool both = c.legLines.size() == 2;
    std::vector<std::string> pieces = {std::string(c.intro), std::string(calibration::resultsHeading)};
    pieces.insert(pieces.end(), c.legLines.begin(), c.legLines.end());
    if (both) pieces.emplace_back(calibration::bothLegsHeading);
    pieces.push_back(
        filled(calibration::valueFound, {"legUpThreshold", std::to_string(c.legUpThreshold), "2000", "2000"}));
    for (std::string_view piece : {calibration::checkHeading, std::string_view(savePrompt), std::string_view(saved)})
        pieces.emplace_back(piece);
    EXPECT_EQ(missingInOrder(run.out, {pieces.begin(), pieces.end()}), "") << run.out;
    // Nearly every step of the walk caught (of each leg's, with both), no press while standing.
    std::smatch walking;
    ASSERT_TRUE(std::regex_search(run.out, walking, std::regex("walking: ([0-9]+) of ([0-9]+) steps caught")));
    EXPECT_GE(std::stoi(walking[2]), 18 * static_cast<int>(c.legLines.size())) << run.out;
    EXPECT_GE(std::stoi(walking[1]) * 10, std::stoi(walking[2]) * 9) << run.out;
    EXPECT_NE(run.out.find(filled(calibration::checkStill, {"0", "0"})), std::string::npos) << run.out;
    // Each controller worn shows the phases (with the right one alone, it is the first device).
    const std::vector<std::uint16_t> devices = both ? std::vector<std::uint16_t>{0, right} : std::vector<std::uint16_t>{0};
    for (const std::uint16_t device : devices)
        EXPECT_EQ(lampsShown(run.trace.ofDevice(device)), (std::vector<int>{0x00, 0x01, 0x03, 0x07, 0x00})) << device;
}

const std::vector<std::string> bothLegLines = {legLineStart("Joy-Con(L)", "2400", "1920"),
                                               legLineStart("Joy-Con(R)", "2100", "1680")};

// Both worn: the shared threshold is the lower leg's (1680 of the right's 2100 against 1920 of the
// left's 2400), and each leg's sign is found whatever the file said: the left one, read with the
// wrong invert, is set right. A file with every line of the values gets them in place; one
// without them gets them added.
std::vector<CalibrationCase> valuesLinesCases() {
    return {
        {"the file with every line, the left one's invert wrong",
         SettingsFile{.runKeyTime = 750, .adaptiveDetection = 0, .joyConMode = 2, .invertLeftSwing = 1,
                      .invertRightSwing = 0},
         sim::bothLegsCalibrationScenario(), calibration::introBothJapanese, bothLegLines, 1680,
         [](int prs, int run) {
             return SettingsFile{.prsKeyTime = prs, .legUpThreshold = 1680, .runKeyTime = run, .adaptiveDetection = 1,
                                 .joyConMode = 2, .invertLeftSwing = 0, .invertRightSwing = 0}
                 .text();
         }},
        {"the file without the lines", SettingsFile{.joyConMode = 2}, sim::bothLegsCalibrationScenario(),
         calibration::introBothJapanese, bothLegLines, 1680,
         [](int prs, int run) {
             return SettingsFile{.prsKeyTime = prs, .legUpThreshold = 1680, .joyConMode = 2}.text() +
                    "runKeyTime = " + std::to_string(run) +
                    "\nadaptiveDetection = 1\ninvertLeftSwing = 0\ninvertRightSwing = 0\n";
         }},
    };
}

// A leg whose controller is worn the other way round gets its invert value 1, and its values are
// found on its walk read that way: the right one beside the left one, and the right one alone on
// the left leg, worn like a left one.
std::vector<CalibrationCase> otherWayRoundCases() {
    return {
        {"both, the right one the other way round", SettingsFile{.joyConMode = 2},
         sim::bothLegsCalibrationScenario(sim::leftForward, -sim::rightForward), calibration::introBothJapanese,
         bothLegLines, 1680,
         [](int prs, int run) {
             return SettingsFile{.prsKeyTime = prs, .legUpThreshold = 1680, .joyConMode = 2}.text() +
                    "runKeyTime = " + std::to_string(run) +
                    "\nadaptiveDetection = 1\ninvertLeftSwing = 0\ninvertRightSwing = 1\n";
         }},
        {"the right one alone, on the left leg", SettingsFile{.joyConMode = 1},
         sim::rightJoyCon() + "interval 15\n" + sim::inPlaceMinute(2400, -sim::rightForward),
         calibration::introRightJapanese, {legLineStart("Joy-Con(R)", "2400", "1920")}, 1920,
         [](int prs, int run) {
             return SettingsFile{.prsKeyTime = prs, .legUpThreshold = 1920, .joyConMode = 1}.text() +
                    "runKeyTime = " + std::to_string(run) + "\nadaptiveDetection = 1\ninvertRightSwing = 1\n";
         }},
    };
}

// Each case a test of its own: a calibration takes 45 s of phases.
void PrintTo(const CalibrationCase& c, std::ostream* out) { *out << c.name; }

class CalibrationOfTheLegsWorn : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(CalibrationOfTheLegsWorn, WritesTheValuesAndEachLegsSign) { expectCalibration(GetParam()); }

std::string caseName(const ::testing::TestParamInfo<CalibrationCase>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != 0; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)) != 0) name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(BothLegsValuesLines, CalibrationOfTheLegsWorn, ::testing::ValuesIn(valuesLinesCases()),
                         caseName);
INSTANTIATE_TEST_SUITE_P(ALegWornTheOtherWayRound, CalibrationOfTheLegsWorn,
                         ::testing::ValuesIn(otherWayRoundCases()), caseName);

// Both worn, the right one lost during the walk: without autoReconnect the calibration ends with
// status 1, the file untouched and the left one's lamps put out; with it the right one is waited
// for while the left one stays connected, the walk is gone through again whole on both, and SR
// held on the right one skips the jog.
TEST(SimulatedProgram, CalibrationOfBothLegsWaitsForTheOneLostAndWalksAgain) {
    for (const int autoReconnect : {0, 1}) {
        SCOPED_TRACE("autoReconnect " + std::to_string(autoReconnect));
        Sandbox box;
        const SettingsFile before{.autoReconnect = autoReconnect, .joyConMode = 2};
        box.writeFile("setting.cfg", before.text());
        const int sr = buttonSr;
        box.writeScenario(sim::leftJoyCon() + sim::rightJoyCon() + "interval 15\n" +
                          sim::inPlaceStrides(12, 47, 150, sim::leftForward) +
                          sim::inPlaceStrides(56, 67, 2400, sim::leftForward) + "report count=2000\n" +
                          sim::rightTimeline() + "interval 15\nreport count=20\n" +
                          sim::inPlaceStrides(12, 47, 150, sim::rightForward) +
                          sim::inPlaceStrides(8, 67, 2100, sim::rightForward) +
                          "disconnect\nreappear 1500\ninterval 15\n" +
                          sim::inPlaceStrides(24, 67, 2100, sim::rightForward) +
                          sim::inPlaceStrides(10, 40, 0, sim::rightForward, sr, "right") + "report count=400\n");
        const RunResult run = box.run(Program::simulated, std::chrono::seconds(100), {},
                                      Launch{.arguments = {"--calibrate"}, .input = "\n"});
        EXPECT_EQ(run.out.find(texts::connectionLost), std::string::npos) << run.out;
        const std::vector<TraceLine> opens = run.trace.ofKind("open");
        if (autoReconnect == 0) {
            EXPECT_RUN(run, 1);
            EXPECT_EQ(missingInOrder(run.out, {calibration::walkingPrompt, texts::connectionLostR}), "") << run.out;
            EXPECT_EQ(run.out.find(savePrompt), std::string::npos);
            EXPECT_EQ(box.files(), std::vector<std::string>{"setting.cfg"});
            EXPECT_EQ(lampsShown(run.trace.ofDevice(0)), (std::vector<int>{0x00, 0x01, 0x03, 0x00}));
            continue;
        }
        EXPECT_RUN(run, 0);
        EXPECT_EQ(missingInOrder(run.out, {calibration::stillPrompt, calibration::phaseDone, calibration::walkingPrompt,
                                           texts::connectionLostR, texts::waitingR, texts::connectedR,
                                           calibration::walkingPrompt, calibration::phaseDone,
                                           calibration::joggingPrompt, calibration::jogSkipped, savePrompt, saved}),
                  "")
            << run.out;
        EXPECT_EQ(run.out.find(calibration::stillPrompt, run.out.find(calibration::stillPrompt) + 1), std::string::npos);
        // The left one kept its handle; the right one was opened again and shows the walk again.
        std::size_t leftOpens = 0, rightOpens = 0;
        for (const TraceLine& open : opens) (open.fields[1] == "0x2007" ? rightOpens : leftOpens) += 1;
        EXPECT_EQ(leftOpens, 1u);
        EXPECT_EQ(rightOpens, 2u);
        EXPECT_EQ(lampsShown(run.trace.ofDevice(0)), (std::vector<int>{0x00, 0x01, 0x03, 0x03, 0x07, 0x00}));
        EXPECT_EQ(lampsShown(run.trace.ofDevice(right)), (std::vector<int>{0x00, 0x01, 0x03, 0x00, 0x03, 0x07, 0x00}));
        const std::string after = box.readFile("setting.cfg").value_or("");
        EXPECT_EQ(valueOf(after, "legUpThreshold"), 1680) << run.out;
        EXPECT_EQ(valueOf(after, "runKeyTime"), -1);
        EXPECT_EQ(valueOf(after, "invertLeftSwing"), 0);
        EXPECT_EQ(valueOf(after, "invertRightSwing"), 0);
    }
}

}  // namespace
}  // namespace e2e
