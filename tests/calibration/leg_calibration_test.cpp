// Each leg's sign found from its walk, and both legs calibrated together, on made-up phases: a
// report every 15 ms on each thigh, the right thigh's moves half a stride after the left's and its
// reports 7 ms after the left's, as two controllers send them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "calibration/calibration.hpp"
#include "settings/settings_template.hpp"

namespace {

constexpr std::uint32_t reportInterval = 15;
constexpr std::uint32_t rightReportOffset = 7;

// One leg's legSwing, a report each.
using Swings = std::vector<double>;

// Half a sine of `peak` over `reports` reports, back at 0 at the last; its top is a report when
// `reports` is even.
void halfSine(Swings& swings, double peak, int reports) {
    for (int k = 1; k <= reports; ++k) swings.push_back(peak * std::sin(std::numbers::pi * k / reports));
}

void rest(Swings& swings, int reports) { swings.insert(swings.end(), static_cast<std::size_t>(reports), 0.0); }

// A knee raise in place: the thigh swung forward to `peak` in `raise` reports, then lowered to
// standing in `lower` (through the same angle), then at rest to the end of the stride.
struct Raise {
    double peak = 2400;
    int raise = 16;
    int lower = 24;
};

// Strides of the given lengths in reports, in turn, after `delay` reports of rest.
Swings inPlace(const std::vector<int>& strides, Raise raise, int delay = 0) {
    Swings swings;
    rest(swings, delay);
    for (int stride : strides) {
        halfSine(swings, raise.peak, raise.raise);
        halfSine(swings, -raise.peak * raise.raise / raise.lower, raise.lower);
        rest(swings, stride - raise.raise - raise.lower);
    }
    return swings;
}

std::vector<int> strides(int count, int reports) { return std::vector<int>(static_cast<std::size_t>(count), reports); }

// A walk that goes somewhere: no rest, the thigh's quick swing forward to `peak` in `forward`
// reports, then its slower swing back through the same angle in `back`.
Swings walkingOn(int count, double peak, int forward, int back) {
    Swings swings;
    for (int i = 0; i < count; ++i) {
        halfSine(swings, peak, forward);
        halfSine(swings, -peak * forward / back, back);
    }
    return swings;
}

Swings sinusoid(int count, int stride, double peak) {
    Swings swings;
    for (int i = 0; i < count * stride; ++i) swings.push_back(peak * std::sin(2 * std::numbers::pi * i / stride));
    return swings;
}

// The reports of a phase: from `offset` on, every legSwing read with `sign` and `drift` added (a
// gyroscope's offset).
std::vector<TimedSwing> timed(const Swings& swings, std::uint32_t offset = 0, int sign = 1, int drift = 0) {
    std::vector<TimedSwing> phase;
    for (std::size_t i = 0; i < swings.size(); ++i) {
        const long value = std::clamp(std::lround(sign * swings[i]) + drift, -32768L, 32767L);
        phase.push_back({offset + static_cast<std::uint32_t>(i) * reportInterval, static_cast<std::int16_t>(value)});
    }
    return phase;
}

// One leg's calibration minute: standing 8.5 s with a sway every 705 ms, walking in place 20
// strides of 990 ms, jogging in place 17 strides of 600 ms, or the jog skipped.
struct Minute {
    double sway = 150;
    double walkPeak = 2400;
    std::vector<int> walkStrides = strides(20, 66);
    bool jogged = true;
    int sign = 1;  // -1: the controller reads the leg the other way round
};

// The right leg moves half a stride after the left, its reports on the same clock 7 ms later.
CalibrationPhases phasesOf(const Minute& minute, bool right = false) {
    const std::uint32_t offset = right ? rightReportOffset : 0;
    CalibrationPhases phases;
    phases.still = timed(inPlace(strides(12, 47), {minute.sway, 8, 8}, right ? 23 : 0), offset, minute.sign);
    phases.walking = timed(inPlace(minute.walkStrides, {minute.walkPeak, 16, 24}, right ? 33 : 0), offset, minute.sign);
    if (minute.jogged) phases.jogging = timed(inPlace(strides(17, 40), {2600, 10, 14}, right ? 20 : 0), offset, minute.sign);
    return phases;
}

struct Expected {
    CalibrationOutcome outcome;
    std::int32_t value;  // when found
};

constexpr Expected none(CalibrationOutcome outcome) { return {outcome, 0}; }
constexpr Expected value(std::int32_t v) { return {CalibrationOutcome::found, v}; }

void expectValue(const CalibratedValue& found, const Expected& expected, const char* what) {
    EXPECT_EQ(toString(found.outcome), std::string(toString(expected.outcome))) << what;
    if (expected.outcome == CalibrationOutcome::found) {
        EXPECT_EQ(found.value, expected.value) << what;
    }
}

void expectSamePhase(const std::vector<TimedSwing>& got, const std::vector<TimedSwing>& expected, const char* what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].milliseconds, expected[i].milliseconds) << what << " report " << i;
        EXPECT_EQ(got[i].legSwing, expected[i].legSwing) << what << " report " << i;
    }
}

void expectSamePhases(const CalibrationPhases& got, const CalibrationPhases& expected) {
    expectSamePhase(got.still, expected.still, "still");
    expectSamePhase(got.walking, expected.walking, "walking");
    expectSamePhase(got.jogging, expected.jogging, "jogging");
}

void expectSameValues(const Calibration& got, const Calibration& expected) {
    for (auto [member, what] : {std::pair{&Calibration::legUpThreshold, "legUpThreshold"},
                                std::pair{&Calibration::prsKeyTime, "prsKeyTime"},
                                std::pair{&Calibration::runKeyTime, "runKeyTime"},
                                std::pair{&Calibration::adaptiveDetection, "adaptiveDetection"}})
        expectValue(got.*member, {(expected.*member).outcome, (expected.*member).value}, what);
}

struct SignCase {
    const char* name;
    std::vector<TimedSwing> walking;
    bool invertedNow;
    Expected invert;
};

// Which invert value makes the leg's forward swing read positive: the one in force when the walk
// reads so already, the other when it reads the other way round.
TEST(LegSign, FoundFromTheWalk) {
    using enum CalibrationOutcome;
    const Swings raised = inPlace(strides(20, 66), {});
    // Lowered as quickly as raised: legSwing alone is even both ways, the angle is not.
    const Swings evenly = inPlace(strides(20, 66), {2400, 16, 16});
    const Swings goingOn = walkingOn(20, 3000, 26, 40);
    const std::vector<SignCase> cases = {
        {"in place, read as is", timed(raised), false, value(0)},
        {"in place, read as is, inverted now", timed(raised), true, value(1)},
        {"in place, read flipped", timed(raised, 0, -1), false, value(1)},
        {"in place, read flipped, inverted now", timed(raised, 0, -1), true, value(0)},
        {"in place, lowered as quickly", timed(evenly), false, value(0)},
        {"in place, lowered as quickly, read flipped", timed(evenly, 0, -1), false, value(1)},
        {"in place, a drift of 300", timed(raised, 0, 1, 300), false, value(0)},
        {"in place, a drift of -300", timed(raised, 0, 1, -300), false, value(0)},
        {"in place, lowered as quickly, a drift of 300", timed(evenly, 0, 1, 300), false, value(0)},
        {"in place, read flipped, a drift of 300", timed(raised, 0, -1, 300), false, value(1)},
        // No rest: the quick tall swing forward shows the sign.
        {"going somewhere", timed(goingOn), false, value(0)},
        {"going somewhere, inverted now", timed(goingOn), true, value(1)},
        {"going somewhere, read flipped", timed(goingOn, 0, -1), false, value(1)},
        {"going somewhere, a drift of -300", timed(goingOn, 0, 1, -300), false, value(0)},
        {"an even sinusoid", timed(sinusoid(20, 66, 2400)), false, none(unclearSign)},
        {"an even sinusoid, inverted now", timed(sinusoid(20, 66, 2400)), true, none(unclearSign)},
        {"a still walk", timed(inPlace(strides(20, 66), {400, 8, 8})), false, none(noSwing)},
        {"a still walk, inverted now", timed(inPlace(strides(20, 66), {400, 8, 8})), true, none(noSwing)},
        {"no walk", {}, false, none(noSwing)},
    };
    for (const SignCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SwingSign sign = findSwingSign(c.walking, c.invertedNow);
        expectValue(sign.invert, c.invert, "invert");
    }
}

// A foot striking the ground jolts the gyroscope for one report, which way round it may be, and
// turns the thigh through no angle; a gyroscope's drift is no swing either. Neither turns the sign:
// the walk in place reads forward as it did without them.
TEST(LegSign, NoJoltNorDriftTurnsIt) {
    // A jolt at each foot strike: as the thigh comes back to standing in place, or as it ends its
    // forward swing in a walk that goes somewhere.
    const auto jolted = [](Swings swings, std::size_t at, double jolt) {
        for (std::size_t i = at; i < swings.size(); i += 66) swings[i] = jolt;
        return swings;
    };
    const Swings raised = inPlace(strides(20, 66), {});
    const Swings goingOn = walkingOn(20, 3000, 26, 40);
    const std::vector<SignCase> cases = {
        {"in place, a jolt of 30000", timed(jolted(raised, 40, 30000)), false, value(0)},
        {"in place, a jolt of -30000", timed(jolted(raised, 40, -30000)), false, value(0)},
        {"in place, a jolt of -10000", timed(jolted(raised, 40, -10000)), false, value(0)},
        {"in place, a jolt of 30000, read flipped", timed(jolted(raised, 40, 30000), 0, -1), false, value(1)},
        {"going somewhere, a jolt of -10000", timed(jolted(goingOn, 26, -10000)), false, value(0)},
        {"in place, a drift of 1000", timed(raised, 0, 1, 1000), false, value(0)},
    };
    for (const SignCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SwingSign sign = findSwingSign(c.walking, c.invertedNow);
        expectValue(sign.invert, c.invert, "invert");
    }
}

// Every phase read the other way round, the lowest reading too, which has no negative.
TEST(LegSign, FlippedPhasesReadTheOtherWay) {
    const CalibrationPhases phases{{{0, -32768}, {15, 32767}}, {{0, 0}, {15, 2400}, {30, -1}}, {{7, -2600}}};
    const CalibrationPhases flipped = flippedPhases(phases);
    expectSamePhases(flipped, {{{0, 32767}, {15, -32767}}, {{0, 0}, {15, -2400}, {30, 1}}, {{7, 2600}}});
}

// A leg's values are computed on its phases as read with the sign found: the leg read the other
// way round gives the values of the leg read the right way. Its phases calibrated as they were
// read would take the slow lowering for the steps.
TEST(LegCalibration, ComputedOnThePhasesReadWithTheSignFound) {
    const Settings current = templateSettings();
    const CalibrationPhases right = phasesOf({});
    const CalibrationPhases flipped = phasesOf({.sign = -1});
    const Calibration values = calibrate(right, current);
    expectValue(values.legUpThreshold, value(1920), "legUpThreshold");
    expectValue(values.prsKeyTime, value(1090), "prsKeyTime");
    expectValue(values.runKeyTime, value(790), "runKeyTime");
    ASSERT_NE(calibrate(flipped, current).legUpThreshold.value, 1920);
    struct Row {
        const char* name;
        const CalibrationPhases* read;
        bool invertedNow;
        std::int32_t invert;
    };
    for (const Row& row : {Row{"read the right way", &right, false, 0}, Row{"read flipped", &flipped, false, 1},
                           Row{"read the right way, inverted now", &right, true, 1},
                           Row{"read flipped, inverted now", &flipped, true, 0}}) {
        SCOPED_TRACE(row.name);
        const LegCalibration leg = calibrateLeg(*row.read, row.invertedNow, current);
        expectValue(leg.sign.invert, value(row.invert), "invert");
        expectSamePhases(leg.phases, right);
        expectSameValues(leg.calibration, values);
    }
}

struct PairCase {
    const char* name;
    Minute left;
    Minute right;
    Expected leftThreshold;  // each leg's own
    Expected rightThreshold;
    Expected legUpThreshold;  // the values for both legs
    Expected prsKeyTime;
    Expected runKeyTime;
    Expected adaptiveDetection;
};

// The values that both legs share: the lower leg's threshold where it stands clear of both still
// phases, the longer leg's hold, the pace between the walk's and the jog's as the two legs' run
// key counts it, each leg's strides its own (990 ms walking, 600 ms jogging; a 990 ms stride
// holds 1090 ms, halfway between the paces lies 790 ms).
TEST(BothLegsCalibration, ValuesSharedByTheTwoLegs) {
    using enum CalibrationOutcome;
    // The right leg raised late every fourth stride and early the next: its slowest stride of
    // 1110 ms holds 1230.
    std::vector<int> late;
    for (int i = 0; i < 20; ++i) late.push_back(i % 4 == 1 ? 74 : i % 4 == 2 ? 58 : 66);
    const std::vector<PairCase> cases = {
        {"the right leg weaker", {}, {.walkPeak = 2000}, value(1920), value(1600), value(1600), value(1090), value(790),
         value(1)},
        // 1600 stands 1.5 times above a sway of 1000 of the stronger leg, not of 1100.
        {"the stronger leg swayed standing", {.sway = 1000}, {.walkPeak = 2000}, value(1920), value(1600), value(1600),
         value(1090), value(790), value(1)},
        {"the stronger leg swayed more than the weaker one's threshold allows", {.sway = 1100}, {.walkPeak = 2000},
         value(1920), value(1600), none(notStill), value(1090), value(790), value(1)},
        {"the right leg's raises uneven", {}, {.walkStrides = late}, value(1920), value(1920), value(1920), value(1230),
         value(790), value(1)},
        {"the right leg still while walking", {}, {.walkPeak = 0}, value(1920), none(noSwing), none(noSwing),
         none(noSwing), none(noSwing), none(noSwing)},
        {"the left leg still while walking", {.walkPeak = 0}, {}, none(noSwing), value(1920), none(noSwing),
         none(noSwing), none(noSwing), none(noSwing)},
        {"the jog skipped", {.jogged = false}, {.jogged = false}, value(1920), value(1920), value(1920), value(1090),
         none(jogSkipped), value(1)},
    };
    const Settings current = templateSettings();
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PairCalibration pair = calibrateBothLegs(phasesOf(c.left), phasesOf(c.right, true), current);
        expectValue(pair.left.calibration.legUpThreshold, c.leftThreshold, "the left leg's legUpThreshold");
        expectValue(pair.right.calibration.legUpThreshold, c.rightThreshold, "the right leg's legUpThreshold");
        expectValue(pair.values.legUpThreshold, c.legUpThreshold, "legUpThreshold");
        expectValue(pair.values.prsKeyTime, c.prsKeyTime, "prsKeyTime");
        expectValue(pair.values.runKeyTime, c.runKeyTime, "runKeyTime");
        expectValue(pair.values.adaptiveDetection, c.adaptiveDetection, "adaptiveDetection");
    }
}

// Each leg's sign is its own: a controller read the other way round is found so and flipped, the
// other leg's left as it is, and the values are those of both legs read the right way.
TEST(BothLegsCalibration, EachLegsSignItsOwn) {
    struct Row {
        const char* name;
        int leftSign;
        int rightSign;
        bool invertLeftNow;
        bool invertRightNow;
        std::int32_t invertLeft;  // found
        std::int32_t invertRight;
    };
    const CalibrationPhases left = phasesOf({});
    const CalibrationPhases right = phasesOf({.walkPeak = 2000}, true);
    const Calibration values = calibrateBothLegs(left, right, templateSettings()).values;
    for (const Row& row : {Row{"the right controller read flipped", 1, -1, false, false, 0, 1},
                           Row{"the left controller read flipped", -1, 1, false, false, 1, 0},
                           Row{"the right one inverted now and read right", 1, 1, false, true, 0, 1},
                           Row{"the right one inverted now and read flipped", 1, -1, false, true, 0, 0}}) {
        SCOPED_TRACE(row.name);
        Settings current = templateSettings();
        current.invertLeftSwing = row.invertLeftNow ? 1 : 0;
        current.invertRightSwing = row.invertRightNow ? 1 : 0;
        const PairCalibration pair = calibrateBothLegs(phasesOf({.sign = row.leftSign}),
                                                       phasesOf({.walkPeak = 2000, .sign = row.rightSign}, true), current);
        expectValue(pair.left.sign.invert, value(row.invertLeft), "invertLeftSwing");
        expectValue(pair.right.sign.invert, value(row.invertRight), "invertRightSwing");
        expectSamePhases(pair.left.phases, left);
        expectSamePhases(pair.right.phases, right);
        expectSameValues(pair.values, values);
        const Settings signedBoth = signedSettings(pair.right.sign, JoyCon::right,
                                                   signedSettings(pair.left.sign, JoyCon::left, current));
        EXPECT_EQ(signedBoth.invertLeftSwing, row.invertLeft);
        EXPECT_EQ(signedBoth.invertRightSwing, row.invertRight);
    }
}

// The values found, replayed through both legs' rules: the walk's steps of both legs caught and
// the key down from the first raise that the other thigh answers to soon after the last, a single
// press; standing, the sways lift but press nothing; both thighs forward together press nothing,
// where one thigh alone would press.
TEST(BothLegsCheck, StepsOfBothLegsPressAndTheThighsTogetherDoNot) {
    const Settings current = templateSettings();
    const PairCalibration pair =
        calibrateBothLegs(phasesOf({.sway = 900}), phasesOf({.sway = 900, .walkPeak = 2000}, true), current);
    ASSERT_TRUE(pair.values.legUpThreshold.found());
    Settings settings = calibratedSettings(pair.values, current);
    settings.joyConMode = 2;
    const CalibrationCheck check = checkBothLegs(pair.left.phases, pair.right.phases, settings);
    EXPECT_EQ(check.steps, 40u);
    EXPECT_EQ(check.stepsCaught, 40u);
    EXPECT_EQ(check.walking.lifts, 40u);
    EXPECT_EQ(check.walking.presses, 1u);
    EXPECT_GT(check.walking.keyDownMilliseconds, check.walking.milliseconds - 990);
    EXPECT_GT(check.still.lifts, 0u);
    EXPECT_EQ(check.still.presses, 0u);
    EXPECT_EQ(check.still.keyDownMilliseconds, 0u);
    EXPECT_GT(check.jogging.runKeyStrides, 0u);

    // Sitting down: both thighs swung back, then forward briskly to a stop.
    Swings sitDown;
    rest(sitDown, 66);
    halfSine(sitDown, -1500, 10);
    halfSine(sitDown, 4000, 14);
    rest(sitDown, 100);
    EXPECT_EQ(replayBothPhases(timed(sitDown), timed(sitDown, rightReportOffset), settings).presses, 0u);
    settings.joyConMode = 0;
    EXPECT_EQ(replayPhase(timed(sitDown), settings).presses, 1u);
}

// The strides that the run key could be down at are each leg's from the second quick one of its
// pace, and a leg's pace begins at its first lift that presses the key or finds it down: the
// first lift of a jog from standing finds the other thigh at rest and presses nothing. The run
// key is then down at every stride counted, and a jog of six strides on each leg, which one leg
// alone finds its pace in, gives the pace of both legs too.
TEST(BothLegsCalibration, RunKeyStridesFromEachLegsFirstPressingLift) {
    const Settings current = templateSettings();
    const CalibrationPhases left = phasesOf({});
    const CalibrationPhases right = phasesOf({}, true);
    Settings settings = calibratedSettings(calibrateBothLegs(left, right, current).values, current);
    ASSERT_EQ(settings.runKeyTime, 790);
    settings.joyConMode = 2;
    const PhaseOutcome jog = replayBothPhases(left.jogging, right.jogging, settings);
    EXPECT_GT(jog.strides, 0u);
    EXPECT_EQ(jog.runKeyStrides, jog.strides);

    CalibrationPhases shortLeft = left;
    CalibrationPhases shortRight = right;
    shortLeft.jogging = timed(inPlace(strides(6, 40), {2600, 10, 14}));
    shortRight.jogging = timed(inPlace(strides(6, 40), {2600, 10, 14}, 20), rightReportOffset);
    ASSERT_EQ(calibrate(shortLeft, current).runKeyTime.value, 790);
    expectValue(calibrateBothLegs(shortLeft, shortRight, current).values.runKeyTime, value(790), "runKeyTime");
}

}  // namespace
