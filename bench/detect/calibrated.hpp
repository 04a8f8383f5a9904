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
    CalibrationPhases phases;
    Calibration calibration;
    Settings settings;  // the given ones with the values found
};

struct CalibratedPack {
    std::map<std::string, ParticipantCalibration> participants;
    // The pack with every report taken for a calibration relabelled calibrationLabel.
    std::vector<GaitRecording> scored;
};

// Participants without walking recordings (the clips in place) are not calibrated: their
// recordings keep the given settings.
CalibratedPack calibratePack(std::span<const GaitRecording> pack, const Settings& given);

// The step detector with each participant's calibrated settings; its summary is
// formatCalibrations'.
Detection calibratedDetection(const CalibratedPack& calibrated);

// One line per participant: the phases' lengths, the values found or why not.
std::string formatCalibrations(const CalibratedPack& calibrated);

}  // namespace detectBench
