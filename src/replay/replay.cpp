#include "replay/replay.hpp"

#include <algorithm>

#include "stepping/pace_stick.hpp"
#include "stepping/step_detector.hpp"
#include "stepping/two_legs.hpp"

#include <array>
#include <cstdint>

namespace {

// The first clock reading. The detector keeps 0 for "no release timer runs" and starts a timer
// read at 0 at 1; from 1 on, every lift's timer starts at the lift's own reading.
constexpr std::uint32_t clockStart = 1;

std::uint32_t unusedClock() { return clockStart; }

// A fresh detector has conversion off. Holding SL through holdReports reports switches it on, as the
// player does at the start of a run; with conversion off the detector reads no clock.
void switchConversionOn(StepDetector& detector, const Settings& settings) {
    InputReport slHeld;
    slHeld.buttons = buttonSl;
    for (std::int32_t i = 0; i < holdReports; ++i) detector.processReport(slHeld, settings, ClockSource(unusedClock));
}

std::size_t countConversionSwitches(std::span<const InputReport> reports) {
    std::size_t switches = 0;
    std::int32_t held = 0;
    for (const InputReport& report : reports) {
        held = (report.buttons & buttonSl) != 0 ? held + 1 : 0;
        if (held == holdReports) ++switches;
    }
    return switches;
}

// Returns true at stop.
bool record(const StepActions& actions, std::size_t report, std::int32_t legSwing, std::size_t reportCount,
            ReplayTimeline& timeline) {
    for (const StepAction& action : actions) {
        switch (action.kind) {
            case StepActionKind::event:
                if (action.event == DebugEvent::legUp) timeline.lifts.push_back(Lift{report, reportCount, legSwing});
                if (action.event == DebugEvent::legDown) timeline.lifts.back().downReport = report;
                break;
            case StepActionKind::keyPress: timeline.keySpans.push_back(KeySpan{report, reportCount}); break;
            case StepActionKind::keyRelease: timeline.keySpans.back().releaseReport = report; break;
            case StepActionKind::runKeyPress: timeline.runKeySpans.push_back(KeySpan{report, reportCount}); break;
            case StepActionKind::runKeyRelease: timeline.runKeySpans.back().releaseReport = report; break;
            case StepActionKind::lamp: break;
            case StepActionKind::stop: return true;
        }
    }
    return false;
}

std::uint32_t gapsBefore(std::size_t report, std::span<const ControllerGap> gaps) {
    std::uint32_t milliseconds = 0;
    for (const ControllerGap& gap : gaps)
        if (gap.beforeReport <= report) milliseconds += gap.milliseconds;
    return milliseconds;
}

}  // namespace

double reportSeconds(std::size_t report, std::uint32_t interval, std::span<const ControllerGap> gaps) {
    return reportSeconds(report, interval) + gapsBefore(report, gaps) / 1000.0;
}

ReplayTimeline replayReports(std::span<const InputReport> reports, const Settings& settings, std::uint32_t interval,
                             std::span<const ControllerGap> gaps) {
    ReplayTimeline timeline;
    if (settings.adaptiveDetection == 1) timeline.movingThreshold.reserve(reports.size());
    const bool gamepad = settings.gamepadMode == 1;
    if (gamepad) timeline.stick.reserve(reports.size());
    PaceStick stick;
    timeline.conversionSwitches = countConversionSwitches(reports);
    StepDetector detector;
    switchConversionOn(detector, settings);
    std::uint32_t now = clockStart;
    auto clock = [&now] { return now; };
    for (std::size_t i = 0; i < reports.size(); ++i) {
        for (const ControllerGap& gap : gaps) {
            if (gap.beforeReport != i) continue;
            if (detector.state().legUp != 0) timeline.lifts.back().downReport = i;
            stick.centre();
            record(detector.releaseHeldKey(), i, 0, reports.size(), timeline);
            record(detector.resumeConnection(), i, 0, reports.size(), timeline);
        }
        now = clockStart + static_cast<std::uint32_t>(i) * interval + gapsBefore(i, gaps);
        // Without SL the conversion stays on: an SL hold that switched it on in the recording
        // must not switch it off in the replay.
        InputReport report = reports[i];
        report.buttons = static_cast<std::uint8_t>(report.buttons & ~buttonSl);
        const StepActions actions = detector.processReport(report, settings, ClockSource(clock));
        if (record(actions, i, report.legSwing, reports.size(), timeline)) {
            if (gamepad) timeline.stick.push_back(0);  // the end centres it
            timeline.stopped = true;
            timeline.stopReport = i;
            break;
        }
        if (detector.state().legUp != 0)
            timeline.lifts.back().peak = std::max<std::int32_t>(timeline.lifts.back().peak, report.legSwing);
        if (gamepad) timeline.stick.push_back(stick.follow(detector.state(), settings, now));
        if (settings.adaptiveDetection == 1)
            timeline.movingThreshold.push_back(detector.adaptive().threshold(settings.legUpThreshold));
    }
    return timeline;
}

namespace {

// The program reads each controller's swing with its own sign: the right one's was read as
// worn by default, the left one's too; the settings may turn either.
InputReport withSettingsSign(InputReport report, bool invert) {
    if (invert) report.legSwing = flippedSwing(report.legSwing);
    return report;
}

// Returns true at stop; the leg events of each leg to its own lifts.
bool recordLeg(const StepActions& actions, Leg leg, std::size_t slot, std::int32_t legSwing, std::size_t slots,
               ReplayTimeline& timeline) {
    std::vector<Lift>& lifts = leg == Leg::left ? timeline.lifts : timeline.rightLifts;
    for (const StepAction& action : actions) {
        if (action.kind == StepActionKind::event && action.event == DebugEvent::legUp)
            lifts.push_back(Lift{slot, slots, legSwing});
        else if (action.kind == StepActionKind::event && action.event == DebugEvent::legDown)
            lifts.back().downReport = slot;
        else if (action.kind != StepActionKind::event && record(StepActions{{action}, 1}, slot, legSwing, slots, timeline))
            return true;
        else if (action.kind == StepActionKind::event)
            record(StepActions{{action}, 1}, slot, legSwing, slots, timeline);
    }
    return false;
}

}  // namespace

ReplayTimeline replayTwoLegs(std::span<const InputReport> left, std::span<const InputReport> right,
                             const Settings& settings, std::uint32_t interval, std::span<const LegResume> resumes) {
    ReplayTimeline timeline;
    const bool leftWorn = std::any_of(left.begin(), left.end(), [](const InputReport& r) { return r.buffer[0] == standardReportId; });
    TwoLegs legs(leftWorn ? LegsWorn::both : LegsWorn::right);
    const Leg first = leftWorn ? Leg::left : Leg::right;
    const std::size_t slots = std::max(left.size(), right.size());
    const bool gamepad = settings.gamepadMode == 1;
    if (gamepad) timeline.stick.reserve(slots);
    std::array<std::size_t, 2> switches{};
    std::array<std::int32_t, 2> held{};
    InputReport slHeld;
    slHeld.buttons = buttonSl;
    for (std::int32_t i = 0; i < holdReports; ++i) legs.processReport(first, slHeld, settings, ClockSource(unusedClock));
    std::uint32_t now = clockStart;
    auto clock = [&now] { return now; };
    for (std::size_t slot = 0; slot < slots; ++slot) {
        now = clockStart + static_cast<std::uint32_t>(slot) * interval;
        for (const LegResume& resume : resumes) {
            if (resume.slot != slot) continue;
            const Leg leg = resume.right ? Leg::right : Leg::left;
            std::vector<Lift>& lifts = leg == Leg::left ? timeline.lifts : timeline.rightLifts;
            if (legs.detector(leg).state().legUp != 0) lifts.back().downReport = slot;
            if (recordLeg(legs.legLost(leg), leg, slot, 0, slots, timeline)) break;
            recordLeg(legs.resumeConnection(leg), leg, slot, 0, slots, timeline);
        }
        for (const Leg leg : {Leg::left, Leg::right}) {
            const std::span<const InputReport> reports = leg == Leg::left ? left : right;
            if (slot >= reports.size() || reports[slot].buffer[0] != standardReportId) continue;
            const bool invert = (leg == Leg::left ? settings.invertLeftSwing : settings.invertRightSwing) != 0;
            InputReport report = withSettingsSign(reports[slot], invert);
            std::int32_t& hold = held[leg == Leg::left ? 0 : 1];
            hold = (report.buttons & buttonSl) != 0 ? hold + 1 : 0;
            if (hold == holdReports) ++switches[leg == Leg::left ? 0 : 1];
            report.buttons = static_cast<std::uint8_t>(report.buttons & ~buttonSl);
            if (recordLeg(legs.processReport(leg, report, settings, ClockSource(clock)), leg, slot, report.legSwing,
                          slots, timeline)) {
                if (gamepad) timeline.stick.push_back(0);
                timeline.stopped = true;
                timeline.stopReport = slot;
                timeline.conversionSwitches = switches[0] + switches[1];
                return timeline;
            }
            std::vector<Lift>& lifts = leg == Leg::left ? timeline.lifts : timeline.rightLifts;
            if (legs.detector(leg).state().legUp != 0) lifts.back().peak = std::max<std::int32_t>(lifts.back().peak, report.legSwing);
        }
        if (gamepad) timeline.stick.push_back(legs.followStick(settings, now));
    }
    timeline.conversionSwitches = switches[0] + switches[1];
    return timeline;
}
