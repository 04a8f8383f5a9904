// The calibration's computation on made-up phases: a walk, a jog and a still phase built from
// strides of a given length and swing peak, 15 ms apart as the controller sends its reports.

#include <gtest/gtest.h>

#include <vector>

#include "calibration/calibration.hpp"
#include "settings/settings_template.hpp"
#include "stepping/swings.hpp"

namespace {

constexpr std::uint32_t reportInterval = 15;

// How a stride's swing looks: its peak, the time it takes to rise to it (and as long to fall
// back), and the one report of a foot striking the ground, when there is one.
struct Shape {
    std::uint32_t rise = 150;
    std::int16_t jolt = 0;  // at 60 ms into the dip
};

// One stride of `milliseconds`: the lift, a swing up to `peak` and back, a dip below 0 for 150 ms
// that lowers the leg, then rest.
void appendStride(std::vector<TimedSwing>& phase, std::uint32_t milliseconds, std::int16_t peak, Shape shape) {
    const std::uint32_t start = phase.empty() ? 0 : phase.back().milliseconds + reportInterval;
    const auto rise = static_cast<std::int32_t>(shape.rise);
    for (std::uint32_t t = 0; t < milliseconds; t += reportInterval) {
        const auto at = static_cast<std::int32_t>(t);
        std::int32_t swing = 0;
        if (at <= rise) swing = peak * at / rise;
        else if (at <= 2 * rise) swing = peak * (2 * rise - at) / rise;
        else if (at <= 2 * rise + 150) swing = at == 2 * rise + 60 && shape.jolt != 0 ? shape.jolt : -300;
        phase.push_back({start + t, static_cast<std::int16_t>(swing)});
    }
}

// Strides of the given peaks, in turn, for `seconds`.
std::vector<TimedSwing> stridePhase(std::uint32_t seconds, std::uint32_t stride, std::vector<std::int16_t> peaks,
                                    Shape shape = {}) {
    std::vector<TimedSwing> phase;
    for (std::size_t i = 0; phase.empty() || phase.back().milliseconds < seconds * 1000; ++i)
        appendStride(phase, stride, peaks[i % peaks.size()], shape);
    return phase;
}

// Standing: a sway of `sway` every 700 ms.
std::vector<TimedSwing> stillPhase(std::int16_t sway) { return stridePhase(5, 700, {sway}); }

struct Expected {
    CalibrationOutcome outcome;
    std::int32_t value;  // when found
};

struct Case {
    const char* name;
    CalibrationPhases phases;
    Expected legUpThreshold;
    Expected prsKeyTime;
    Expected runKeyTime;
    Expected adaptiveDetection;
    Settings current = templateSettings();
};

Settings adaptive() {
    Settings settings = templateSettings();
    settings.adaptiveDetection = 1;
    return settings;
}

void expectValue(const CalibratedValue& found, const Expected& expected, const char* what) {
    EXPECT_EQ(toString(found.outcome), std::string(toString(expected.outcome))) << what;
    if (expected.outcome == CalibrationOutcome::found) {
        EXPECT_EQ(found.value, expected.value) << what;
    }
}

constexpr Expected none(CalibrationOutcome outcome) { return {outcome, 0}; }
constexpr Expected value(std::int32_t v) { return {CalibrationOutcome::found, v}; }

TEST(Calibration, FindsTheValuesFromTheLabelledPhases) {
    using enum CalibrationOutcome;
    const std::vector<Case> cases = {
        // Steps of 2400 about each second: the threshold at 80% of them, the hold 1.1 times the
        // slowest stride (1005 ms at the reports' 15 ms), the pace halfway between the jog's 600 ms
        // and the walk's 990 ms strides, and the detector that the values are for.
        {"steady walker", {stillPhase(200), stridePhase(20, 990, {2400}), stridePhase(10, 600, {2600})},
         value(1920), value(1110), value(790), value(1)},
        // Weak swings, every fourth weaker still: the threshold at 80% of the typical step.
        {"weak walker", {stillPhase(150), stridePhase(20, 1110, {1300, 1250, 1350, 850}), stridePhase(10, 660, {1400})},
         value(1040), value(1280), value(880), value(1)},
        // Standing, the wearer swayed as hard as a step: no threshold; the strides and the pace
        // are measured at the threshold in force (the template's 2000), and the detector is
        // chosen with the hold found for it.
        {"restless stander", {stillPhase(1400), stridePhase(20, 990, {2400}), stridePhase(10, 600, {2600})},
         none(notStill), value(1110), value(790), value(1)},
        // The jog skipped with SR: no run key suggested.
        {"no jog", {stillPhase(200), stridePhase(20, 990, {2400}), {}}, value(1920), value(1110), none(jogSkipped),
         value(1)},
        // A jog at the walk's own pace is no second pace.
        {"jog at the walking pace", {stillPhase(200), stridePhase(20, 990, {2400}), stridePhase(10, 990, {2600})},
         value(1920), value(1110), none(samePace), value(1)},
        // Nothing moved while walking: no value at all, and the detector stays as it was.
        {"no walk", {stillPhase(200), stillPhase(200), stridePhase(10, 600, {2600})}, none(noSwing), none(noSwing),
         none(noSwing), none(noSwing)},
        // Two lifts make one stride: no hold time from them, and none of the jog's three; the
        // threshold was found for the detector, which is chosen with it.
        {"few steps", {stillPhase(200), stridePhase(2, 990, {2400}), stridePhase(1, 600, {2600})}, value(1920),
         none(fewSteps), none(fewJogSteps), value(1)},
        // Strides slower than the adaptive rules' longest (2.2 s) recur at no stride and show no
        // stance: they press nothing, so no value of the walk is written, nor the detector. The
        // run key's time stays under the hold in force (1000), halfway between 600 and 990.
        {"very slow walker", {stillPhase(200), stridePhase(30, 2400, {2400}), stridePhase(10, 600, {2600})},
         none(fewCaught), none(fewSteps), value(800), none(fewSteps)},
        // With a hold time of 500 no run key time under it lets the jog's strides have Shift.
        {"very slow walker, a short hold", {stillPhase(200), stridePhase(30, 2400, {2400}),
         stridePhase(10, 600, {2600})}, none(fewCaught), none(fewSteps), none(shortHold), none(fewSteps), [] {
             Settings settings = templateSettings();
             settings.prsKeyTime = 500;
             return settings;
         }()},
        // The adaptive rules lift at no report that the next one falls back from, such as a
        // foot strike's jolt: the steps are the swings of 2400, whichever detector is in force.
        {"a jolt at each foot strike", {stillPhase(200), stridePhase(20, 990, {2400}, {.jolt = 30000}),
         stridePhase(10, 600, {2600}, {.jolt = 30000})}, value(1920), value(1110), value(790), value(1)},
        {"a jolt at each foot strike, adaptive in force", {stillPhase(200),
         stridePhase(20, 990, {2400}, {.jolt = 30000}), stridePhase(10, 600, {2600}, {.jolt = 30000})},
         value(1920), value(1110), value(790), value(1), adaptive()},
        {"a walk of jolts alone", {stillPhase(200), stridePhase(20, 990, {0}, {.jolt = 32767}),
         stridePhase(10, 600, {2600})}, none(noSwing), none(noSwing), none(noSwing), none(noSwing)},
        // Swings that take 700 ms to rise are too slow for the adaptive rules to lift: 80% of them
        // would catch no step, and is not written.
        {"slow swings", {stillPhase(200), stridePhase(20, 1800, {2400}, {.rise = 700}), {}}, none(fewCaught),
         none(fewSteps), none(jogSkipped), none(fewSteps)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Calibration calibration = calibrate(c.phases, c.current);
        expectValue(calibration.legUpThreshold, c.legUpThreshold, "legUpThreshold");
        expectValue(calibration.prsKeyTime, c.prsKeyTime, "prsKeyTime");
        expectValue(calibration.runKeyTime, c.runKeyTime, "runKeyTime");
        expectValue(calibration.adaptiveDetection, c.adaptiveDetection, "adaptiveDetection");
        // What is written, the check on the phases bears out: a threshold catches at least half
        // the walk's steps and keeps the key down, and the run key's time stays under the hold's.
        const Settings written = calibratedSettings(calibration, c.current);
        const CalibrationCheck check = checkCalibration(c.phases, written);
        if (calibration.legUpThreshold.found()) {
            EXPECT_GE(2 * check.stepsCaught, check.steps);
            EXPECT_GT(check.walking.keyDownMilliseconds, 0u);
        }
        if (calibration.runKeyTime.found()) {
            EXPECT_LT(written.runKeyTime, written.prsKeyTime);
        }
    }
}

// What the values found would have done on the calibration: the adaptive rules lift at every step,
// the weakest too, and press from the second (the first recurs at no stride yet), the key stays
// down through the walk from there, nothing is pressed while standing, and Shift only while jogging.
TEST(Calibration, CheckReplaysThePhasesWithTheValuesFound) {
    const CalibrationPhases phases{stillPhase(150), stridePhase(20, 1110, {1300, 1250, 1350, 850}),
                                   stridePhase(10, 660, {1400})};
    const Settings current = templateSettings();
    const Settings settings = calibratedSettings(calibrate(phases, current), current);
    const CalibrationCheck check = checkCalibration(phases, settings);
    EXPECT_EQ(check.steps, 19u);
    EXPECT_EQ(settings.adaptiveDetection, 1);
    EXPECT_EQ(check.stepsCaught, 18u);
    EXPECT_EQ(check.still.presses, 0u);
    EXPECT_EQ(check.walking.presses, 1u);
    EXPECT_GT(check.walking.keyDownMilliseconds, check.walking.milliseconds - 1110 - 150);
    EXPECT_EQ(check.walking.runKeyStrides, 0u);
    // Every stride from the second on: the run key goes down at the second quick one in a row.
    EXPECT_EQ(check.jogging.strides, check.jogging.lifts - 2);
    EXPECT_EQ(check.jogging.runKeyStrides, check.jogging.strides);

    // With the template's values the weak walk presses nothing.
    const CalibrationCheck before = checkCalibration(phases, current);
    EXPECT_EQ(before.stepsCaught, 0u);
    EXPECT_EQ(before.walking.presses, 0u);
}

// adaptiveDetection 1 lifts only where the next report stays over a fifth of the threshold: a
// swing's liftable peak is its highest report that the next one stays over a fifth of.
TEST(Calibration, LiftableSwingsLeaveOutWhatTheNextReportFallsBackFrom) {
    std::vector<InputReport> reports;
    for (int legSwing : {0, 30000, 0,                         // a jolt alone: no swing
                         400, 2400, 2000, 600, 30000, 100, 0,  // a jolt at a step's end: the step's 2400
                         -300, 3000, 700, 0,                   // 700 is over a fifth of 3000
                         2500, 500, 0,                         // 500 is not
                         5}) {                                 // the last report, with none after it
        InputReport report;
        report.legSwing = static_cast<std::int16_t>(legSwing);
        reports.push_back(report);
    }
    std::vector<std::pair<std::size_t, std::int32_t>> swings;
    for (const Swing& swing : liftableSwingsOf(reports)) swings.emplace_back(swing.peakReport, swing.peak);
    EXPECT_EQ(swings, (std::vector<std::pair<std::size_t, std::int32_t>>{{4, 2400}, {11, 3000}}));
}

// A value not found keeps the one in force; the others are put in.
TEST(Calibration, SettingsTakeOnlyTheValuesFound) {
    Settings current = templateSettings();
    current.runKeyTime = 750;
    Calibration calibration;
    calibration.legUpThreshold = {CalibrationOutcome::notStill, 0};
    calibration.prsKeyTime = {CalibrationOutcome::found, 1500};
    calibration.runKeyTime = {CalibrationOutcome::jogSkipped, 0};
    calibration.adaptiveDetection = {CalibrationOutcome::found, 1};
    const Settings settings = calibratedSettings(calibration, current);
    EXPECT_EQ(settings.legUpThreshold, 2000);
    EXPECT_EQ(settings.prsKeyTime, 1500);
    EXPECT_EQ(settings.runKeyTime, 750);
    EXPECT_EQ(settings.adaptiveDetection, 1);
    calibration.adaptiveDetection = {CalibrationOutcome::fewSteps, 0};
    EXPECT_EQ(calibratedSettings(calibration, current).adaptiveDetection, 0);
}

}  // namespace
