#pragma once

// The guided calibration's computation, as pure logic over the labelled phases of one recording:
// the wearer stood still, walked in place and (unless skipped) jogged in place, and each phase's
// standard reports come with their clock readings. legUpThreshold, prsKeyTime and runKeyTime
// are found from them through the program's own StepDetector, so that the strides are counted
// exactly as the keys count them, and for the detector that the calibration chooses:
// adaptiveDetection 1, which lifts at no one-report jolt, presses on no sit-down and lets the key
// up once the steps stop, so that prsKeyTime is its ceiling, the longest hold.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "controller/joy_con.hpp"
#include "settings/settings.hpp"

// One standard report of a phase: milliseconds since the phase began, and its legSwing.
struct TimedSwing {
    std::uint32_t milliseconds = 0;
    std::int16_t legSwing = 0;
};

struct CalibrationPhases {
    std::vector<TimedSwing> still;
    std::vector<TimedSwing> walking;
    std::vector<TimedSwing> jogging;  // empty when the jog was skipped
};

// Why a value was found, or why the phases could not give it.
enum class CalibrationOutcome {
    found,
    noSwing,      // the walking phase holds no swing that could be a step
    notStill,     // the still phase moved as much as the walk's steps, less the margin
    fewSteps,     // too few lifts in the walking phase to measure a stride
    jogSkipped,   // no jogging phase: no run key is suggested
    fewJogSteps,  // too few lifts in the jogging phase to measure its pace
    samePace,     // the jog was not quicker than the walk, as the run key counts strides
    fewCaught,    // the detector would catch too few of the walk's steps at the threshold found
    shortHold,    // the jog's pace needs a runKeyTime at or above the prsKeyTime in force
    unclearSign,  // the walk does not show which way the thigh swings forward
};

const char* toString(CalibrationOutcome outcome);

struct CalibratedValue {
    CalibrationOutcome outcome = CalibrationOutcome::noSwing;
    std::int32_t value = 0;  // when found
    bool found() const { return outcome == CalibrationOutcome::found; }
};

struct Calibration {
    CalibratedValue legUpThreshold;
    CalibratedValue prsKeyTime;
    CalibratedValue runKeyTime;
    CalibratedValue adaptiveDetection;  // 1, found with legUpThreshold or prsKeyTime: they are for it
    // What the values were drawn from.
    std::int32_t stillPeak = 0;    // the highest swing peak of the still phase, 0 or more
    std::int32_t typicalStep = 0;  // the walk's typical step peak; 0 without a swing
    std::uint32_t medianStride = 0;   // of the walking phase, 0 when not measured
    std::uint32_t slowestStride = 0;  // of the walking phase's strides that are no missed lift
};

// legUpThreshold lies at this share of a typical step. The adaptive rules lift at half the
// wearer's median peak, about half a typical step, between a floor of half legUpThreshold and a
// ceiling of legUpThreshold: at 80% the floor (40%) lies under a weak step, and the ceiling a
// step's swing still reaches when the steps weaken together.
inline constexpr double stepCatchShare = 0.8;
// The threshold stands this much above the largest swing of the still phase.
inline constexpr double stillMargin = 1.5;
// At the threshold, the detector must lift in at least this share of the walk's steps.
inline constexpr double caughtShare = 0.5;
// A stride this many usual ones long or longer holds a lift that did not count.
inline constexpr double missedLiftRatio = 1.8;
// The adaptive rules let the key up soon after the last step, at most 1.1 strides
// after a lift (in place); prsKeyTime, their ceiling counted from the lift's end, is that hold of
// the slowest stride, so that it never cuts a stride of the walk short, and no longer.
inline constexpr double adaptiveStridesHeld = 1.1;
// The detector that the calibration chooses.
inline constexpr std::int32_t chosenDetection = 1;
// runKeyTime lies between the pace of the walk and that of the jog: the walk may show the run key
// at no more than this share of its strides, and the jog must show it at least at the other share.
inline constexpr double walkingShiftShare = 0.1;
inline constexpr double joggingShiftShare = 0.9;
// The times found are rounded up to this many milliseconds; runKeyTime is sought up to
// longestPaceTime.
inline constexpr std::int32_t timeStep = 10;
inline constexpr std::int32_t longestPaceTime = 2000;

// `current` holds the settings in force: a value that the phases cannot give is taken from it
// where a later value needs it (the threshold for the strides, the hold time for the pace). The
// values are computed for adaptiveDetection 1 whatever `current` has.
Calibration calibrate(const CalibrationPhases& phases, const Settings& current);

// The settings with the values that were found put in.
Settings calibratedSettings(const Calibration& calibration, const Settings& current);

// What settings would have done on the calibration itself.
// A phase's strides are counted as the run key counts them: a stride begins at a lift
// shortestStride or more after the last one began, and ends at the next such lift. Only the
// strides that the run key could be down at are counted: from the quickStridesToRun-th of a
// stretch of movement on (a pause longer than longestStride begins a new one).
struct PhaseOutcome {
    std::size_t lifts = 0;
    std::size_t presses = 0;          // of the step key
    std::size_t strides = 0;          // that the run key could be down at
    std::size_t runKeyStrides = 0;    // of them, those at whose end the run key was down
    std::uint32_t milliseconds = 0;   // the phase's length
    std::uint32_t keyDownMilliseconds = 0;
};

struct CalibrationCheck {
    std::size_t steps = 0;        // the walk's swings that count as steps, as the detector counts swings
    std::size_t stepsCaught = 0;  // of them, those in which the detector lifts the leg
    PhaseOutcome still;
    PhaseOutcome walking;
    PhaseOutcome jogging;
};

CalibrationCheck checkCalibration(const CalibrationPhases& phases, const Settings& settings);

// One phase replayed through a fresh StepDetector with conversion on, at the phase's own times.
PhaseOutcome replayPhase(std::span<const TimedSwing> phase, const Settings& settings);

// Which way a thigh swings forward, from the walk in place: the thigh rests at standing between
// its raises, so the angle it turns through (legSwing summed over time, slowly forgetting) lies
// far on the forward side for short whiles and near a little behind it for long ones. A walk
// that goes somewhere rests nowhere; it still shows the forward swing as the quicker one, the
// stance as a slower and longer swing back. The measures are a distribution's skewness: positive
// when a forward swing reads positive. Each report is read as the median of itself and its two
// neighbours (a foot strike's one-report jolt is no turn), and the walk's mean is taken off (a
// gyroscope's drift).
struct SwingSign {
    // The invertLeftSwing or invertRightSwing value that makes the leg's forward swing read
    // positive: the one in force when the walk already reads so, the other when it reads the
    // other way; unclearSign when it shows neither, noSwing without a walk.
    CalibratedValue invert;
    double angleSkew = 0;  // the skewness of the angle turned through
    double swingSkew = 0;  // the skewness of legSwing itself
};

// A walk in place shows its sign in the angle at this skewness or more (its negative: the other
// way); a walk that shows none shows it in legSwing at swingSkewShown.
inline constexpr double angleSkewShown = 0.6;
inline constexpr double swingSkewShown = 0.3;

// `invertedNow`: the walk was read with the leg's invert setting on.
SwingSign findSwingSign(std::span<const TimedSwing> walking, bool invertedNow);

// The phases as they read with the leg's sign flipped (a flipped -32768 reads 32767).
CalibrationPhases flippedPhases(const CalibrationPhases& phases);

// One leg's calibration: its sign found from the walk, and its values computed on its phases as
// they read with that sign.
struct LegCalibration {
    SwingSign sign;
    CalibrationPhases phases;  // as read with the sign found
    Calibration calibration;
};

LegCalibration calibrateLeg(const CalibrationPhases& phases, bool invertedNow, const Settings& current);

// Both legs calibrated together (joyConMode 2), from phases that the two controllers recorded at
// the same time, each report at its time since the phase began on one clock. Each leg's sign and
// values are its own; the values written are those for the two legs' rules, which share them:
// legUpThreshold, the lower of the two legs' (the weaker leg lifts at it, and it stands above the
// stronger leg's still phase too); prsKeyTime, the longer of the two legs' holds (a leg whose
// controller drops out holds alone); runKeyTime, from the two legs' run key, down while either
// leg's pace says run, replayed through both legs' rules.
//
// The signs: in a walk the thighs alternate, so that the two legs' swings, read the same way,
// go against each other (their correlation at the same moment is negative; it is positive when
// one leg reads the other way). Where the correlation shows this, the two legs' evidence is
// taken together (the mean of the left leg's skews and the right leg's, turned as the correlation
// says) and gives both signs; where that shows neither, a leg whose own walk shows its sign
// gives the other leg's through the correlation, and two legs whose signs disagree with it give
// none.
struct PairCalibration {
    double correlation = 0;  // of the two walks' swings at the same moment
    LegCalibration left;
    LegCalibration right;
    // The values written, for both legs; drawn from the higher still peak, the lower typical step
    // and the longer strides of the two legs.
    Calibration values;
};

// The correlation shows the legs alternating at this or below, one leg reading the other way at
// its negative or above.
inline constexpr double alternationShown = -0.3;

// The correlation of two walks' swings, each report of the left walk paired with the right
// walk's report nearest to it in time (within reportSpacing); 0 without pairs or spread.
double swingCorrelation(std::span<const TimedSwing> left, std::span<const TimedSwing> right);
inline constexpr std::uint32_t reportSpacing = 15;

PairCalibration calibrateBothLegs(const CalibrationPhases& left, const CalibrationPhases& right,
                                  const Settings& current);

// The settings with a leg's invert value found put in.
Settings signedSettings(const SwingSign& sign, JoyCon joyCon, const Settings& current);

// What the settings would have done on a calibration of both legs, from each leg's phases as read
// with its sign found (LegCalibration::phases): the steps are each leg's
// (summed), caught when the leg lifts in them and the key is down by the next step of that leg;
// the phases replayed through both legs' rules.
CalibrationCheck checkBothLegs(const CalibrationPhases& left, const CalibrationPhases& right, const Settings& settings);

// One phase of both legs replayed through both legs' rules with conversion on, the two legs'
// reports in the order of their times (the left first at the same time); strides are each leg's
// own, as its run key pace counts them, and the run key is the pair's.
PhaseOutcome replayBothPhases(std::span<const TimedSwing> left, std::span<const TimedSwing> right,
                              const Settings& settings);
