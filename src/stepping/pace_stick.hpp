#pragma once

// The left stick of the virtual gamepad (gamepadMode 1): pushed forward in proportion to the pace
// while the step key would be down, back at the centre when it would have come up. Pure logic
// beside the step detector: it reads the detector's state, the settings and the clock reading it
// is given, and nothing else.
//
// The pace is the stride time, counted as the run key counts strides: a lift at least
// shortestStride after the lift that began the last stride begins the next one, a sooner lift
// is the same stride (a swing that dipped and rose again). The first lift after the key was up
// has no stride yet and counts as a walk. The deflection of a stride T (walk and run: the settings'
// gamepadWalkStride and gamepadRunStride, by default 920 and 550 ms):
//   T <= run          full (32767)
//   run < T <= walk   on a straight line from full at run to half (16384) at walk
//   T > walk          half x walk / T: in proportion to the cadence, a stride twice as long half as far
// Each change of deflection, the first push, the way back to the centre, and from one stride's
// deflection to the next, is a straight ramp over stickRampMs.

#include <cstdint>

#include "settings/settings.hpp"
#include "stepping/step_detector.hpp"

inline constexpr std::int32_t stickFull = 32767;  // the axis's reach each way from the centre
inline constexpr std::int32_t stickHalf = 16384;
inline constexpr std::int32_t stickRampMs = 120;

// How far forward (0 to stickFull) a stride of `strideMs` pushes the stick.
std::int32_t strideDeflection(std::int32_t strideMs, const Settings& settings);

// The stick's memory; every field starts at 0, a centred stick.
struct PaceStickState {
    std::uint32_t seenPress = 0;    // the detector's pressStart at the last lift seen; 0: none
    std::uint32_t strideStart = 0;  // reading at the lift that began the last stride; 0: none
    std::int32_t strideMs = 0;      // the last whole stride; 0: none since the key went down
    std::int32_t from = 0;          // deflection at rampStart
    std::int32_t to = 0;            // deflection stickRampMs after rampStart, and from then on
    std::uint32_t rampStart = 0;
};

// The axis value of `state` at `now`: minus the deflection (negative is forward), from `from` at
// rampStart to `to` stickRampMs later.
std::int32_t stickValue(const PaceStickState& state, std::uint32_t now);

class PaceStick {
public:
    // The axis value after the detector's state at `now`: a new lift measures the stride and sets
    // the deflection it goes to, the key up sends it back to the centre.
    std::int32_t follow(const StepState& detector, const Settings& settings, std::uint32_t now);

    // Centred at once and the pace forgotten: every end of a run, a lost controller, Ctrl+Z.
    void centre() { state_ = {}; }

    const PaceStickState& state() const { return state_; }

private:
    void rampTo(std::int32_t deflection, std::uint32_t now);

    PaceStickState state_{};
};
