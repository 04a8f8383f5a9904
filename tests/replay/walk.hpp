#pragma once

// Walks made up for the tests and the example: the standard input reports that a left Joy-Con
// worn on the thigh would send while its wearer stands, holds SL or SR, and walks in place.
// No real device's data: every byte comes from the model below.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "controller/reports.hpp"


struct PlannedStep {
    double period = 1.0;       // seconds from this step's start to the next one's
    double amplitude = 4000;   // legSwing peak of the lift
};

// One part of a walk: standing (with SL, SR or no button held) or walking.
struct WalkSegment {
    std::size_t standReports = 0;       // standing: this many reports
    std::uint8_t buttons = 0;           // byte 5 while standing: SL 0x20, SR 0x10
    double sway = 0;                    // standing: legSwing amplitude of a slow sway
    std::vector<PlannedStep> steps;     // walking: these steps, one after another
};

struct WalkPlan {
    std::vector<WalkSegment> segments;
    double noise = 0;        // standard deviation of the gyroscope noise, raw units
    std::uint64_t seed = 1;  // the same plan and seed give the same reports
};

struct GeneratedStep {
    std::size_t startReport = 0;  // the report at which the leg starts to rise
    std::size_t peakReport = 0;   // the report nearest the top of the lift
    double amplitude = 0;
};

struct Walk {
    std::vector<InputReport> reports;
    std::vector<GeneratedStep> steps;
};

// The shape of a step in legSwing: a lift of 0.28 s (a half sine up to the amplitude), the leg
// lowered in 0.32 s (a half sine down to 0.85 of it, so that the thigh's angle comes back), a
// small rebound of 0.15 s (0.07 of it), then rest.
inline constexpr double liftSeconds = 0.28;
inline constexpr double lowerSeconds = 0.32;
inline constexpr double reboundSeconds = 0.15;

Walk generateWalk(const WalkPlan& plan);

// The walk of the example: SL held to switch conversion on, two bouts of walking with a pause
// between them, weak steps among the second bout's, SR held to end.
WalkPlan exampleWalkPlan();
inline constexpr const char* exampleWalkDate = "2025-5-14 18:7:3";

// The jog of the example: SL held to switch conversion on, a walk that speeds up to a jog (one
// lift a stride of the leg that wears the controller: about a second at a walk, 0.62 s at a jog)
// and slows down to a walk again, SR held to end.
WalkPlan exampleJogPlan();
inline constexpr const char* exampleJogDate = "2025-5-15 7:42:10";

// The log lines that the program writes at debugLog 2, with LF line ends.
std::string runHeaderText(const std::string& date);
std::string rawPacketLine(const InputReport& report);
std::string rawLogText(const std::string& date, const std::vector<InputReport>& reports);
