#include "two_leg_detection.hpp"

#include "controller/reports.hpp"
#include "gait_pack.hpp"
#include "stepping/two_legs.hpp"

namespace detectBench {

namespace {

constexpr std::uint32_t clockStart = 1;

std::uint32_t unusedClock() { return clockStart; }

void record(const StepActions& actions, Leg leg, std::size_t slot, std::int16_t legSwing, std::size_t slots,
            ReplayTimeline& timeline) {
    for (const StepAction& action : actions) {
        if (action.kind == StepActionKind::event && leg == Leg::left && action.event == DebugEvent::legUp)
            timeline.lifts.push_back(Lift{slot, slots, legSwing});
        if (action.kind == StepActionKind::event && leg == Leg::left && action.event == DebugEvent::legDown)
            timeline.lifts.back().downReport = slot;
        if (action.kind == StepActionKind::keyPress) timeline.keySpans.push_back(KeySpan{slot, slots});
        if (action.kind == StepActionKind::keyRelease) timeline.keySpans.back().releaseReport = slot;
        if (action.kind == StepActionKind::runKeyPress) timeline.runKeySpans.push_back(KeySpan{slot, slots});
        if (action.kind == StepActionKind::runKeyRelease) timeline.runKeySpans.back().releaseReport = slot;
    }
}

}  // namespace

ReplayTimeline replayBothLegs(std::span<const std::int16_t> left, std::span<const std::int16_t> right,
                              std::size_t restReports, const Settings& settings, std::uint32_t skewMs) {
    ReplayTimeline timeline;
    TwoLegs legs(LegsWorn::both);
    InputReport slHeld;
    slHeld.buttons = buttonSl;
    for (std::int32_t i = 0; i < holdReports; ++i)
        legs.processReport(Leg::left, slHeld, settings, ClockSource(unusedClock));
    const std::size_t slots = left.size() + restReports;
    std::uint32_t now = clockStart;
    auto clock = [&now] { return now; };
    for (std::size_t i = 0; i < slots; ++i) {
        const std::uint32_t leftTime = clockStart + static_cast<std::uint32_t>(i) * reportInterval;
        InputReport report;
        report.legSwing = i < left.size() ? left[i] : 0;
        now = leftTime;
        record(legs.processReport(Leg::left, report, settings, ClockSource(clock)), Leg::left, i, report.legSwing,
               slots, timeline);
        const std::size_t slot = skewMs == 0 ? i : i + 1;
        if (slot >= slots) break;
        report.legSwing = i < right.size() ? right[i] : 0;
        now = leftTime + skewMs;
        record(legs.processReport(Leg::right, report, settings, ClockSource(clock)), Leg::right, slot,
               report.legSwing, slots, timeline);
    }
    return timeline;
}

}  // namespace detectBench
