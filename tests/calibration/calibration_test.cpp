// The calibration's computation on made-up phases: a walk, a jog and a still phase built from
// strides of a given length and swing peak, 15 ms apart as the controller sends its reports.

#include <gtest/gtest.h>

#include <vector>

#include "calibration/calibration.hpp"
#include "settings/settings_template.hpp"

namespace {

constexpr std::uint32_t reportInterval = 15;

// One stride of `milliseconds`: the lift, a swing up to `peak` and back over 300 ms, a dip
// below 0 that lowers the leg, then rest.
void appendStride(std::vector<TimedSwing>& phase, std::uint32_t milliseconds, std::int16_t peak) {
    const std::uint32_t start = phase.empty() ? 0 : phase.back().milliseconds + reportInterval;
    for (std::uint32_t t = 0; t < milliseconds; t += reportInterval) {
        std::int32_t swing = 0;
        if (t <= 150) swing = peak * static_cast<std::int32_t>(t) / 150;
        else if (t <= 300) swing = peak * static_cast<std::int32_t>(300 - t) / 150;
        else if (t <= 450) swing = -300;
        phase.push_back({start + t, static_cast<std::int16_t>(swing)});
    }
}

// Strides of the given peaks, in turn, for `seconds`.
std::vector<TimedSwing> stridePhase(std::uint32_t seconds, std::uint32_t stride, std::vector<std::int16_t> peaks) {
    std::vector<TimedSwing> phase;
    for (std::size_t i = 0; phase.empty() || phase.back().milliseconds < seconds * 1000; ++i)
        appendStride(phase, stride, peaks[i % peaks.size()]);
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
};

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
        // Steps of 2400 about each second: the threshold at 70% of them, the hold over two
        // strides, the pace halfway between the jog's 600 ms and the walk's 990 ms strides (the
        // run key holds at a stride of at most runKeyTime: the walk from 990, the jog from 600).
        {"steady walker", {stillPhase(200), stridePhase(20, 990, {2400}), stridePhase(10, 600, {2600})},
         value(1680), value(1980), value(790)},
        // Weak swings, every fourth weaker still: the threshold at 70% of the typical step
        // catches all but the weakest, and the hold spans two strides, so a missed one keeps the
        // key down.
        {"weak walker", {stillPhase(150), stridePhase(20, 1110, {1300, 1250, 1350, 850}), stridePhase(10, 660, {1400})},
         value(910), value(2220), value(880)},
        // Standing, the wearer swayed as hard as a step: no threshold; the strides and the pace
        // are measured at the threshold in force (the template's 2000).
        {"restless stander", {stillPhase(1400), stridePhase(20, 990, {2400}), stridePhase(10, 600, {2600})},
         none(notStill), value(1980), value(790)},
        // The jog skipped with SR: no run key suggested.
        {"no jog", {stillPhase(200), stridePhase(20, 990, {2400}), {}}, value(1680), value(1980), none(jogSkipped)},
        // A jog at the walk's own pace is no second pace.
        {"jog at the walking pace", {stillPhase(200), stridePhase(20, 990, {2400}), stridePhase(10, 990, {2600})},
         value(1680), value(1980), none(samePace)},
        // Nothing moved while walking: no value at all.
        {"no walk", {stillPhase(200), stillPhase(200), stridePhase(10, 600, {2600})}, none(noSwing), none(noSwing),
         none(noSwing)},
        // Two lifts make one stride: no hold time from them, and none of the jog's three.
        {"few steps", {stillPhase(200), stridePhase(2, 990, {2400}), stridePhase(1, 600, {2600})}, value(1680),
         none(fewSteps), none(fewJogSteps)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Calibration calibration = calibrate(c.phases, templateSettings());
        expectValue(calibration.legUpThreshold, c.legUpThreshold, "legUpThreshold");
        expectValue(calibration.prsKeyTime, c.prsKeyTime, "prsKeyTime");
        expectValue(calibration.runKeyTime, c.runKeyTime, "runKeyTime");
    }
}

// What the values found would have done on the calibration: the walk's steps lift but for the
// weakest, the key stays down through it, nothing is pressed while standing, and Shift only
// while jogging.
TEST(Calibration, CheckReplaysThePhasesWithTheValuesFound) {
    const CalibrationPhases phases{stillPhase(150), stridePhase(20, 1110, {1300, 1250, 1350, 850}),
                                   stridePhase(10, 660, {1400})};
    const Settings current = templateSettings();
    const Settings settings = calibratedSettings(calibrate(phases, current), current);
    const CalibrationCheck check = checkCalibration(phases, settings);
    EXPECT_EQ(check.steps, 19u);
    EXPECT_EQ(check.stepsCaught, 15u);  // the four steps of 850 are under 910
    EXPECT_EQ(check.still.presses, 0u);
    EXPECT_EQ(check.walking.presses, 1u);
    EXPECT_GT(check.walking.keyDownMilliseconds, check.walking.milliseconds - 150);
    EXPECT_EQ(check.walking.runKeyStrides, 0u);
    // Every stride from the second on: the run key goes down at the second quick one in a row.
    EXPECT_EQ(check.jogging.strides, check.jogging.lifts - 2);
    EXPECT_EQ(check.jogging.runKeyStrides, check.jogging.strides);

    // With the template's values the weak walk presses nothing.
    const CalibrationCheck before = checkCalibration(phases, current);
    EXPECT_EQ(before.stepsCaught, 0u);
    EXPECT_EQ(before.walking.presses, 0u);
}

// A value not found keeps the one in force; the others are put in.
TEST(Calibration, SettingsTakeOnlyTheValuesFound) {
    Settings current = templateSettings();
    current.runKeyTime = 750;
    Calibration calibration;
    calibration.legUpThreshold = {CalibrationOutcome::notStill, 0};
    calibration.prsKeyTime = {CalibrationOutcome::found, 1500};
    calibration.runKeyTime = {CalibrationOutcome::jogSkipped, 0};
    const Settings settings = calibratedSettings(calibration, current);
    EXPECT_EQ(settings.legUpThreshold, 2000);
    EXPECT_EQ(settings.prsKeyTime, 1500);
    EXPECT_EQ(settings.runKeyTime, 750);
}

}  // namespace
