#pragma once

// The guided calibration on recorded legs: for each participant, 5 s of standing, 20 s of walking
// and 10 s of running taken from their recordings as the calibration's three phases (the labels
// stand for the prompts, which tell the wearer what to do when), the values and the detector
// chosen by the program's own calibration, and the rest of the participant's recordings scored
// with them.

#include <map>
#include <span>
#include <string>
#include <vector>

#include "calibration/calibration.hpp"
#include "detect_bench.hpp"
#include "detection.hpp"
#include "gait_pack.hpp"

namespace detectBench {

// The label of a report taken for a calibration: no figure scores it.
inline constexpr int calibrationLabel = 0;

// Each phase is taken from the stretches of its label, in the order of the recordings, each
// stretch's first settle time left out (the guided run counts down before a phase begins), until
// it is long enough; a phase that the recordings cannot fill stays shorter, or empty.
inline constexpr std::uint32_t stillPhaseMilliseconds = 5000;
inline constexpr std::uint32_t walkingPhaseMilliseconds = 20000;
inline constexpr std::uint32_t joggingPhaseMilliseconds = 10000;

struct ParticipantCalibration {
    CalibrationPhases phases;       // the left thigh's in a two-leg pack
    CalibrationPhases rightPhases;  // a two-leg pack's right thigh's, taken at the same reports
    Calibration calibration;        // the values written: of the leg calibrated, or of both legs
    bool bothLegs = false;          // both legs calibrated together, as with joyConMode 2
    double correlation = 0;         // of the two legs' walks, when both are calibrated together
    LegCalibration left;            // each leg's own calibration and sign; the right one's in a
    LegCalibration right;           // two-leg pack only
    Settings settings;  // the given ones with the values found
};

struct CalibratedPack {
    std::map<std::string, ParticipantCalibration> participants;
    // The pack with every report taken for a calibration relabelled calibrationLabel.
    std::vector<GaitRecording> scored;
};

// Participants without walking recordings (the clips in place) are not calibrated: their
// recordings keep the given settings. A pack of both thighs is calibrated as the program
// calibrates the legs worn: both together (joyConMode 2) for `legs` both, the one leg replayed
// (joyConMode 0 or 1, its sign found from the walk) for left or right; a one-leg pack as the left
// Joy-Con alone is (joyConMode 0: no sign is written, the sign found is shown only).
CalibratedPack calibratePack(std::span<const GaitRecording> pack, const Settings& given,
                             BenchOptions::Legs legs = BenchOptions::Legs::both);

// The step detector with each participant's calibrated settings; its summary is
// formatCalibrations'.
Detection calibratedDetection(const CalibratedPack& calibrated);

// One line per participant: the phases' lengths, the values found or why not.
std::string formatCalibrations(const CalibratedPack& calibrated);

}  // namespace detectBench
