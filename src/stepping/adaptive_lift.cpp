#include "stepping/adaptive_lift.hpp"

#include <algorithm>

#include "stepping/clock_readings.hpp"

namespace {

std::uint32_t later(std::uint32_t a, std::uint32_t b) { return elapsedSince(a, b) >= 0 ? b : a; }

// The levels of the mode, all relative to the threshold the player set.
std::int32_t swingLevel(std::int32_t legUpThreshold) { return legUpThreshold / 5; }
std::int32_t floorLevel(std::int32_t legUpThreshold) { return legUpThreshold / 2; }
std::int32_t strongLevel(std::int32_t legUpThreshold) { return legUpThreshold + legUpThreshold / 4; }

// The upper median of the first `count` values (count at least 1), by an insertion sort of a copy:
// eight values at most.
template <std::size_t N>
std::int32_t median(const std::array<std::int32_t, N>& ring, std::int32_t count) {
    std::array<std::int32_t, N> sorted{};
    const auto size = static_cast<std::size_t>(count);
    for (std::size_t i = 0; i < size; ++i) {
        std::size_t j = i;
        for (; j > 0 && sorted[j - 1] > ring[i]; --j) sorted[j] = sorted[j - 1];
        sorted[j] = ring[i];
    }
    return sorted[size / 2];
}

// Adds a value to a ring and gives the ring's new median, kept so that a report reads it for free.
template <std::size_t N>
std::int32_t remember(std::array<std::int32_t, N>& ring, std::int32_t& count, std::int32_t& next, std::int32_t value) {
    ring[static_cast<std::size_t>(next)] = value;
    next = (next + 1) % static_cast<std::int32_t>(N);
    count = std::min(count + 1, static_cast<std::int32_t>(N));
    return median(ring, count);
}

}  // namespace

std::int32_t AdaptiveLift::threshold(std::int32_t legUpThreshold) const {
    const std::int32_t floor = floorLevel(legUpThreshold);
    if (state_.peakCount == 0) return floor;
    return std::clamp(state_.peakMedian / 2, floor, std::max(floor, legUpThreshold));
}

std::int32_t AdaptiveLift::quietLevel(std::int32_t legUpThreshold) const {
    if (state_.peakCount == 0) return swingLevel(legUpThreshold);
    return std::clamp(state_.peakMedian / 5, legUpThreshold * 3 / 20, legUpThreshold * 3 / 10);
}

std::int32_t AdaptiveLift::stride() const {
    return state_.strideMedian;
}

AdaptiveLiftStep AdaptiveLift::take(std::int32_t legSwing, std::int32_t legUpThreshold, std::uint32_t now,
                                    bool keyHeld) {
    AdaptiveLiftStep step;
    trackExtension(legSwing, now);
    if (state_.inSwing == 0 && legSwing > swingLevel(legUpThreshold)) startSwing(legSwing, now);
    if (state_.inSwing != 0) {
        // The rise is timed from the last report at the swing level: a leg that lingers just above
        // it before a step is not judged slow for that.
        if (state_.swingJudged == 0 && legSwing <= swingLevel(legUpThreshold)) state_.swingStart = now;
        state_.swingPeak = std::max(state_.swingPeak, legSwing);
        judgeSwing(legSwing, legUpThreshold, now, keyHeld, step);
        if (legSwing < 1) {
            state_.inSwing = 0;
            if (state_.swingLifted != 0) {
                endLift(now);
                state_.peakMedian = remember(state_.peaks, state_.peakCount, state_.peakNext, state_.swingPeak);
                step.legDown = true;
            }
        } else if (state_.swingLifted != 0 && state_.liftEnded == 0 &&
                   elapsedSince(state_.swingStart, now) >= liftLongestMs) {
            endLift(now);  // the hold counts from here; the leg stays up until legSwing falls under 1
        }
    }
    pressAfter(legSwing, now, keyHeld || step.press, step);
    trackQuiet(legSwing, legUpThreshold, now);
    return step;
}

// The leg at rest after a lift has ended, whether the key is down or not: the release rule reads
// it, and the next lift learns from it whether the wearer rests within a stride.
void AdaptiveLift::trackQuiet(std::int32_t legSwing, std::int32_t legUpThreshold, std::uint32_t now) {
    const std::int32_t magnitude = legSwing < 0 ? -legSwing : legSwing;
    if (state_.liftEnded == 0 || magnitude >= quietLevel(legUpThreshold)) {
        state_.quietSince = 0;
        return;
    }
    if (state_.quietSince == 0) state_.quietSince = keptReading(now);
    if (elapsedSince(state_.quietSince, now) >= quietReleaseMs) state_.restedSinceLift = 1;
}

// The extension of the thigh in the last moments, in legSwing x ms, fading by the time since the
// report before: the stance that carries the body before a step of a walk leaves it high when the
// swing starts; a weight shift from standing still leaves it near 0.
void AdaptiveLift::trackExtension(std::int32_t legSwing, std::uint32_t now) {
    const std::int32_t dt =
        state_.lastReport == 0 ? 0 : std::clamp(elapsedSince(state_.lastReport, now), 0, stanceFadeMs);
    state_.lastReport = keptReading(now);
    // At most 16 stances: 1.83e6 x 600 stays within 32 bits.
    const std::int32_t faded = state_.extension * (stanceFadeMs - dt) / stanceFadeMs;
    const std::int32_t added = legSwing < 0 ? -legSwing * dt : 0;
    state_.extension = std::min(faded + added, stanceDegrees * 16);
    if (state_.stanceAfter != 0 && legSwing < 0)
        state_.stanceAfterArea = std::min(state_.stanceAfterArea + -legSwing * dt, stanceDegrees * 16);
}

void AdaptiveLift::startSwing(std::int32_t legSwing, std::uint32_t now) {
    state_.inSwing = 1;
    state_.swingStart = now;
    state_.swingPeak = legSwing;
    state_.swingJudged = 0;
    state_.swingAbove = 0;
    state_.swingLifted = 0;
    state_.swingPressed = 0;
    state_.strongPending = 0;
    state_.swingStance = state_.extension >= stanceDegrees ? 1 : 0;
}

void AdaptiveLift::press(std::uint32_t now, AdaptiveLiftStep& step) {
    state_.pressedAt = keptReading(now);
    state_.swingPressed = 1;
    state_.strongPending = 0;
    state_.stanceAfter = 0;
    step.press = true;
}

// A swing's lift, timed from its rise over the swing level (legUpThreshold 2000, threshold 1000):
//   t      legSwing 450    the swing starts
//   t+60   legSwing 1400   over the threshold within 250 ms: a lift (legUp); pressed at once when the
//                          key is down, the lift recurs a stride after the last, or a stance came before
//   t+90   legSwing 2700   strong within 250 ms of the start: it presses once it falls back
//   t+240  legSwing 1500   under 0.6 of its peak within 400 ms of the start: pressed now
// A sit-down that reaches the threshold at t+500 is judged too slow and is no lift at all.
void AdaptiveLift::judgeSwing(std::int32_t legSwing, std::int32_t legUpThreshold, std::uint32_t now, bool keyHeld,
                              AdaptiveLiftStep& step) {
    const std::int32_t sinceStart = elapsedSince(state_.swingStart, now);
    // Passed the threshold at the report before and still over the swing level: a swing, no jolt.
    const bool passed = state_.swingAbove != 0 && legSwing > swingLevel(legUpThreshold);
    if (state_.swingJudged == 0) state_.swingAbove = legSwing > threshold(legUpThreshold) ? 1 : 0;
    if (state_.swingJudged == 0 && passed) {
        state_.swingJudged = 1;
        const bool sameSwing = state_.lastLift != 0 && elapsedSince(state_.lastLift, now) < strideShortestMs;
        if (sinceStart > briskRiseMs || sameSwing) return;
        const bool rhythm = recurs(now);
        // A rest within one of the last restfulStrides strides: the wearer walks in place. The first
        // lift of a walk cannot tell yet and counts as in place.
        if (!rhythm || state_.restedSinceLift != 0) state_.restsInStride = restfulStrides;
        else state_.restsInStride = std::max(state_.restsInStride - 1, 0);
        state_.restedSinceLift = 0;
        if (rhythm)
            state_.strideMedian =
                remember(state_.strides, state_.strideCount, state_.strideNext, elapsedSince(state_.lastLift, now));
        state_.swingLifted = 1;
        state_.lastLift = keptReading(now);
        state_.liftEnded = 0;
        state_.quietSince = 0;
        state_.stanceAfter = 1;
        state_.stanceAfterArea = 0;
        step.legUp = true;
        if (keyHeld || rhythm || state_.swingStance != 0) press(now, step);
    }
    if (state_.swingLifted == 0 || state_.swingPressed != 0) return;
    if (state_.strongPending == 0 && sinceStart <= briskRiseMs && legSwing > strongLevel(legUpThreshold))
        state_.strongPending = 1;
    if (state_.strongPending != 0 && legSwing * 10 < state_.swingPeak * 6) {
        state_.strongPending = 0;
        if (sinceStart <= fallLongestMs && !keyHeld) press(now, step);
    }
}

// A weak lift that pressed nothing presses when the stance of a step follows it: the thigh swings
// back by twice stanceDegrees within stanceAfterMs of the lift.
void AdaptiveLift::pressAfter(std::int32_t legSwing, std::uint32_t now, bool keyHeld, AdaptiveLiftStep& step) {
    (void)legSwing;
    if (state_.stanceAfter == 0) return;
    if (keyHeld || elapsedSince(state_.lastLift, now) > stanceAfterMs) {
        state_.stanceAfter = 0;
        return;
    }
    if (state_.stanceAfterArea >= 2 * stanceDegrees) press(now, step);
}

bool AdaptiveLift::recurs(std::uint32_t now) const {
    if (state_.lastLift == 0) return false;
    const std::int32_t since = elapsedSince(state_.lastLift, now);
    return since >= strideShortestMs && since <= strideLongestMs;
}

void AdaptiveLift::endLift(std::uint32_t now) {
    if (state_.liftEnded == 0) state_.liftEnded = keptReading(now);
}

// After the last lift of a walk (stride 1000 ms, the leg never at rest between the lifts before,
// prsKeyTime 1000, quiet under 500):
//   t      lift
//   t+400  the lift ends (legSwing under 1); the thigh swings back, |legSwing| over 500
//   t+600  |legSwing| under 500: the leg is quiet
//   t+800  quiet for 200 ms and 0.6 x 1000 ms after the lift: the key comes up
// Walking in place (the leg rested between the last two raises), not before t+1100. Without a
// lift after it, it comes up at t+1401 at the latest (prsKeyTime after the end). A controller that
// goes quiet at t+200, the leg still up, sends no report that ends the lift: the key comes up at
// t+1201, prsKeyTime after the lift's last report, at a poll step without a report.
bool AdaptiveLift::releaseDue(bool reportNow, std::int32_t prsKeyTime, std::uint32_t now) const {
    if (state_.lastLift == 0) return true;
    // At a report the lift goes on; between reports only a silence longer than prsKeyTime ends it.
    if (state_.liftEnded == 0) return !reportNow && elapsedSince(state_.lastReport, now) > prsKeyTime;
    if (elapsedSince(later(state_.liftEnded, state_.pressedAt), now) > prsKeyTime) return true;
    if (!reportNow || state_.quietSince == 0 || elapsedSince(state_.quietSince, now) < quietReleaseMs) return false;
    const std::int32_t measured = stride();
    const std::int32_t tenths = state_.restsInStride != 0 ? 11 : 6;
    return elapsedSince(later(state_.lastLift, state_.pressedAt), now) * 10 >=
           (measured != 0 ? measured : unknownStrideMs) * tenths;
}

void AdaptiveLift::forgetSwing() {
    state_.inSwing = 0;
    state_.swingJudged = 0;
    state_.swingLifted = 0;
    state_.swingPressed = 0;
    state_.strongPending = 0;
    state_.stanceAfter = 0;
    state_.restedSinceLift = 0;
    state_.restsInStride = 0;
    state_.lastLift = 0;
    state_.liftEnded = 0;
    state_.quietSince = 0;
}
