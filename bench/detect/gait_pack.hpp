#pragma once

// Recorded leg motion for the detection benchmark: text files of one report every 15 ms, each a
// legSwing and an activity label, with a header line naming the source and the participant.
//
//   #source=NAME<TAB>participant=P01<TAB>activities=1,5,8
//   legSwing<TAB>label
//   ...
//
// A recording of both thighs says legs=2 in its header, and each report holds both:
//
//   #source=NAME<TAB>participant=P01<TAB>activities=1,5,8<TAB>legs=2
//   leftSwing<TAB>rightSwing<TAB>label

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace detectBench {

// The milliseconds between two reports of a recording.
inline constexpr std::uint32_t reportInterval = 15;

// The activity labels the figures are scored on. 1-12 are those of whole walks with a label per
// report; 22-27 those of short clips in place, one label a clip, each starting and ending at rest.
namespace label {
inline constexpr int walking = 1;
inline constexpr int running = 2;
inline constexpr int stairsUp = 3;
inline constexpr int stairsDown = 4;
inline constexpr int sitting = 5;
inline constexpr int sittingDown = 6;
inline constexpr int standingUp = 7;
inline constexpr int standing = 8;
inline constexpr int elevatorUp = 10;
inline constexpr int elevatorDown = 11;
inline constexpr int car = 12;
inline constexpr int joggingInPlace = 22;
inline constexpr int walkingInPlace = 23;
inline constexpr int sitToStand = 24;
inline constexpr int standToSit = 25;
inline constexpr int lunge = 26;
inline constexpr int squat = 27;
}  // namespace label

bool isStill(int activity);       // standing, sitting, a lift, a car
bool isTransition(int activity);  // sitting down, standing up
bool isOnTheMove(int activity);   // walking, running, stairs
bool isInPlaceClip(int activity);       // walking or jogging in place
bool isTransitionClip(int activity);    // sit to stand, stand to sit, lunge, squat

struct GaitRecording {
    std::string path;         // as found, for messages
    std::string source;       // the header's source
    std::string participant;  // the header's participant
    std::vector<std::int16_t> legSwing;  // one per report (the left thigh's in a two-leg recording)
    std::vector<int> labels;             // one per report
    int legs = 1;                        // 2: the header says legs=2, and rightSwing holds the right thigh's
    std::vector<std::int16_t> rightSwing;  // one per report in a two-leg recording; empty otherwise
};

struct PackRead {
    bool ok = false;
    std::vector<GaitRecording> recordings;  // sorted by path
    std::string error;                      // when not ok: the file and line, and what is wrong
};

// One recording's text; `path` names it in an error.
PackRead parseRecording(std::string_view text, const std::string& path);

// Every *.txt file under each directory (its subdirectories too), in the order of their paths.
// A directory that does not exist, or holds no recording, is an error.
PackRead readPacks(const std::vector<std::filesystem::path>& directories);

}  // namespace detectBench
