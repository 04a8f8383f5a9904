#pragma once

// The figures of the detection benchmark (docs/detection.md defines each): what the keys did
// against what the recording's labels say the leg was doing.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gait_pack.hpp"
#include "replay/replay.hpp"

namespace detectBench {

// Times, in reports of reportInterval ms.
inline constexpr std::size_t settleReports = 80;      // 1.2 s: the start of a bout, left out of coverage
inline constexpr std::size_t afterMovingReports = 100;  // 1.5 s after moving: not yet still
inline constexpr std::size_t afterSitDownReports = 20;  // 0.3 s: a press this soon after sitting down is its own
inline constexpr std::size_t longestStrideReports = 133;  // 2 s (1995 ms): a longer gap between lifts is a pause
inline constexpr std::size_t clipRestReports = 200;   // 3 s at rest replayed after each clip in place
inline constexpr int clipMovingSwing = 430;           // 30 deg/s: a clip's movement, from the first such report to the last

// A share: so many of so many.
struct Count {
    std::size_t hits = 0;
    std::size_t of = 0;
    void add(bool hit) {
        hits += hit ? 1 : 0;
        ++of;
    }
    Count& operator+=(const Count& other) {
        hits += other.hits;
        of += other.of;
        return *this;
    }
};

// One start or end of walking, for a reader who looks for what makes a figure: the recording, the
// report at which the label changed and the seconds the key took.
struct Moment {
    std::string recording;
    std::size_t report = 0;
    double seconds = 0;
};

// What one recording or many add up to; every member adds.
struct Tally {
    Count walking;            // reports of walking after the first 1.2 s of its stretch: key down
    std::vector<double> onsets;  // seconds from a start of walking from rest to the key down
    std::vector<double> stops;   // seconds from an end of walking into rest to the key up
    std::vector<Moment> onsetMoments;  // the same starts and ends, each with where it is
    std::vector<Moment> stopMoments;
    std::vector<Moment> stillPressMoments;  // each still press, with how long the key stayed down
    std::vector<Moment> walkingGapMoments;  // each stretch of scored walking with the key up, its length
    Count still;              // still reports, left out the 1.5 s after moving: key down
    std::size_t stillPresses = 0;  // key presses in those reports
    Count sitDowns;           // sitting-down transitions: a key press in it or the 0.3 s after
    Count running;            // reports: key down
    Count stairsUp;
    Count stairsDown;
    Count walkingStrides;     // strides of walking: the run key down at the lift that ends it
    Count runningStrides;
    Count inPlaceWalking;     // reports of a walking clip's movement after its first 1.2 s: key down
    Count inPlaceJogging;
    Count walkingClips;       // walking in place clips: the key never down
    Count joggingClips;
    Count transitionClips;    // sit to stand, stand to sit, lunge, squat clips: a key press

    Tally& operator+=(const Tally& other);
};

// `timeline` is the recording's replay; a clip in place is replayed with clipRestReports at rest
// after it. `runKey` is whether the run key was on (runKeyTime above 0): without it no stride counts.
Tally scoreRecording(const GaitRecording& recording, const ReplayTimeline& timeline, bool runKey);

// The figures, each none where the pack has nothing to measure it on.
struct Figures {
    std::optional<double> walkingCoverage;
    std::optional<double> onsetP50;
    std::optional<double> onsetP90;
    std::optional<double> stopP50;
    std::optional<double> stopP90;
    std::optional<double> stillFalseDownPerMinute;    // seconds
    std::optional<double> stillFalsePressesPerMinute;
    std::optional<double> sitDownPressShare;
    std::optional<double> runningCoverage;
    std::optional<double> stairsUpCoverage;
    std::optional<double> stairsDownCoverage;
    std::optional<double> shiftWalkingShare;
    std::optional<double> shiftRunningShare;
    std::optional<double> inPlaceWalkingCoverage;
    std::optional<double> inPlaceJoggingCoverage;
    std::optional<std::size_t> inPlaceClipsNeverPressed;
    std::optional<double> transitionClipsPressShare;
};

Figures figuresOf(const Tally& tally);

// The value below which `share` of the values lie, linearly between the two nearest ranks.
double percentile(std::vector<double> values, double share);

// The whole pack's tally and each participant's, by name.
struct PackTally {
    Tally total;
    std::map<std::string, Tally> participants;
};

}  // namespace detectBench
