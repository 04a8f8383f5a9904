#pragma once

// Replays recorded reports through the program's own StepDetector with a simulated clock: the
// reports come one interval apart, as the controller sends them, and conversion counts as on
// from the first report to the last.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "controller/reports.hpp"
#include "settings/settings.hpp"

struct Lift {
    std::size_t report = 0;      // index of the report that lifted the leg
    std::size_t downReport = 0;  // index of the report that lowered it, or the report count
    std::int32_t peak = 0;       // largest legSwing while the leg counted as lifted
};

struct KeySpan {
    std::size_t pressReport = 0;    // index of the report that pressed the step key
    std::size_t releaseReport = 0;  // index of the report that let it up, or the report count
};

struct ReplayTimeline {
    std::vector<Lift> lifts;
    std::vector<KeySpan> keySpans;  // one per key press, in order
    std::vector<KeySpan> runKeySpans;  // one per run key press, in order (runKeyTime above 0)
    // adaptiveDetection 1: the moving threshold after each report; empty otherwise.
    std::vector<std::int32_t> movingThreshold;
    // gamepadMode 1: the stick's axis value after each report (negative: forward); empty otherwise.
    std::vector<std::int32_t> stick;
    // SL holds of the recording long enough to switch conversion; the replay ignores them.
    std::size_t conversionSwitches = 0;
    // A run with the right Joy-Con's reports: its lifts, by slot (the left one's are `lifts`).
    std::vector<Lift> rightLifts;
    bool stopped = false;           // SR was held long enough to end the program
    std::size_t stopReport = 0;     // when stopped: the report that ended it
};

// A time without a controller within a run (autoReconnect): it came before the report of this
// index, which is the first of the next connection.
struct ControllerGap {
    std::size_t beforeReport = 0;
    std::uint32_t milliseconds = 0;
};

// In a run with both Joy-Cons: the slot at which one controller's next connection began.
struct LegResume {
    std::size_t slot = 0;
    bool right = false;
};

// Seconds from the run's first report to this one.
inline double reportSeconds(std::size_t report, std::uint32_t interval) {
    return static_cast<double>(report) * interval / 1000.0;
}

// The same in a run with times without a controller: those before the report count too.
double reportSeconds(std::size_t report, std::uint32_t interval, std::span<const ControllerGap> gaps);

// Only legUpThreshold, prsKeyTime, runKeyTime, adaptiveDetection and the gamepad's of `settings` matter; `interval` is at least
// 1 ms. At each gap the replay does what the program did: the keys up and the stick centred, the
// clock on by the gap, and the new connection resumed (the leg down, the holds anew).
ReplayTimeline replayReports(std::span<const InputReport> reports, const Settings& settings, std::uint32_t interval,
                             std::span<const ControllerGap> gaps = {});

// A run with the right Joy-Con's reports, slot by slot (see LogRun): each controller's report of a
// slot through its own leg's detector as the program's two legs take them, the left one's first,
// the slots one interval apart; with invertLeftSwing or invertRightSwing that controller's swing
// the other way. `left` may hold no report at all (the right Joy-Con alone). At each resume the
// leg does what the program did: its key let go and its connection resumed.
ReplayTimeline replayTwoLegs(std::span<const InputReport> left, std::span<const InputReport> right,
                             const Settings& settings, std::uint32_t interval, std::span<const LegResume> resumes = {});
