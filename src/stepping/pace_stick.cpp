#include "stepping/pace_stick.hpp"

#include "stepping/clock_readings.hpp"

std::int32_t strideDeflection(std::int32_t strideMs, const Settings& settings) {
    const std::int64_t walk = stickWalkStride(settings);
    const std::int64_t run = stickRunStride(settings);
    const std::int64_t stride = strideMs;
    if (stride <= run) return stickFull;
    if (stride <= walk) return static_cast<std::int32_t>(stickFull - (stickFull - stickHalf) * (stride - run) / (walk - run));
    return static_cast<std::int32_t>(stickHalf * walk / stride);
}

std::int32_t stickValue(const PaceStickState& state, std::uint32_t now) {
    const std::int64_t elapsed = elapsedSince(state.rampStart, now);
    if (elapsed >= stickRampMs || state.from == state.to) return -state.to;
    if (elapsed <= 0) return -state.from;
    return static_cast<std::int32_t>(-(state.from + (std::int64_t{state.to} - state.from) * elapsed / stickRampMs));
}

void PaceStick::rampTo(std::int32_t deflection, std::uint32_t now) {
    if (deflection == state_.to) return;
    state_.from = -stickValue(state_, now);
    state_.to = deflection;
    state_.rampStart = now;
}

// A walk that speeds up (walk 920, run 550, each line a lift):
//   lift at t        no stride yet: a walk, the ramp from 0 to 16384 by t+120
//   lift at t+200    200 < 450: the same stride, nothing changes
//   lift at t+920    a stride of 920: still 16384
//   lift at t+1655   a stride of 735: 24576, ramped over the next 120 ms
//   key up           back to 0 over 120 ms, the pace forgotten
std::int32_t PaceStick::follow(const StepState& detector, const Settings& settings, std::uint32_t now) {
    if (detector.keyHeld == 0) {
        rampTo(0, now);
        state_.seenPress = 0;
        state_.strideStart = 0;
        state_.strideMs = 0;
        return stickValue(state_, now);
    }
    if (detector.pressStart != 0 && detector.pressStart != state_.seenPress) {
        const std::uint32_t lift = detector.pressStart;
        state_.seenPress = lift;
        if (state_.strideStart == 0) {
            state_.strideStart = lift;
        } else if (elapsedSince(state_.strideStart, lift) >= shortestStride) {
            state_.strideMs = elapsedSince(state_.strideStart, lift);
            state_.strideStart = lift;
        }
        const std::int32_t stride = state_.strideMs != 0 ? state_.strideMs : stickWalkStride(settings);
        rampTo(strideDeflection(stride, settings), now);
    }
    return stickValue(state_, now);
}
