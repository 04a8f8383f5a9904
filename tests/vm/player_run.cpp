#include "vm/player_run.hpp"

#include <algorithm>
#include <optional>

#include "controller/reports.hpp"
#include "stepping/step_detector.hpp"

namespace vm {

namespace {

// The standard report a point delivers, read as the program reads it: bytes past those the
// point gives are 0.
std::optional<InputReport> standardReportOf(const sim::TimelinePoint& point) {
    if (!isStandardReport(point)) return std::nullopt;
    ReportBuffer buffer{};
    std::copy_n(point.bytes.begin(), std::min(point.bytes.size(), buffer.size()), buffer.begin());
    return decodeInputReport(buffer);
}

}  // namespace

bool isStandardReport(const sim::TimelinePoint& point) {
    return point.kind == sim::TimelineKind::report && !point.bytes.empty() && point.bytes[0] == standardReportId;
}

std::vector<Write> writesOf(const std::vector<sim::TraceLine>& player, std::uint16_t device) {
    std::vector<Write> found;
    for (const sim::TraceLine& line : player)
        if (line.kind == "write" && line.device == device) found.push_back({line.t, line.bytes(1)});
    return found;
}

std::int64_t timelineStartOf(const std::vector<Write>& writes) { return writes.size() >= 3 ? writes[2].at : -1; }

std::vector<std::int64_t> liftsOf(const sim::Scenario& scenario, int threshold, const JoyConPart& part) {
    std::vector<std::int64_t> lifts;
    bool up = false;
    for (const sim::TimelinePoint& point : scenario.timelines.at(part.timeline).points) {
        const std::optional<InputReport> report = standardReportOf(point);
        if (!report) continue;
        const int swing = report->legSwing * part.liftSign;
        if (!up && swing > threshold) lifts.push_back(point.at);
        if (swing > threshold) up = true;
        if (swing < 1) up = false;
    }
    return lifts;
}

std::int64_t holdCompleteOf(const sim::Scenario& scenario, std::uint8_t buttons, int n, const JoyConPart& part) {
    int run = 0;
    int holds = 0;
    for (const sim::TimelinePoint& point : scenario.timelines.at(part.timeline).points) {
        if (!isStandardReport(point)) continue;
        const std::uint8_t held = part.buttonsByte < point.bytes.size() ? point.bytes[part.buttonsByte] : 0;
        run = (held & buttons) != 0 ? run + 1 : 0;
        if (run == holdReports && ++holds == n) return point.at;
    }
    return -1;
}

}  // namespace vm
