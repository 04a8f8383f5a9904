#include "vm/player_run.hpp"

#include "stepping/step_detector.hpp"

namespace vm {

namespace {

bool isStandard(const sim::TimelinePoint& point) {
    return point.kind == sim::TimelineKind::report && point.bytes[0] == 0x30;
}

std::int16_t swingOf(const sim::TimelinePoint& point) {
    return static_cast<std::int16_t>(point.bytes[21] | (point.bytes[22] << 8));
}

}  // namespace

std::vector<Write> writesOf(const std::vector<sim::TraceLine>& player) {
    std::vector<Write> found;
    for (const sim::TraceLine& line : player)
        if (line.kind == "write") found.push_back({line.t, line.bytes(1)});
    return found;
}

std::int64_t timelineStartOf(const std::vector<Write>& writes) { return writes.size() >= 3 ? writes[2].at : -1; }

std::vector<std::int64_t> liftsOf(const sim::Scenario& scenario, int threshold) {
    std::vector<std::int64_t> lifts;
    bool up = false;
    for (const sim::TimelinePoint& point : scenario.timeline) {
        if (!isStandard(point)) continue;
        if (!up && swingOf(point) > threshold) lifts.push_back(point.at);
        if (swingOf(point) > threshold) up = true;
        if (swingOf(point) < 1) up = false;
    }
    return lifts;
}

std::int64_t holdCompleteOf(const sim::Scenario& scenario, std::uint8_t buttons, int n) {
    int run = 0;
    int holds = 0;
    for (const sim::TimelinePoint& point : scenario.timeline) {
        if (!isStandard(point)) continue;
        run = (point.bytes[5] & buttons) != 0 ? run + 1 : 0;
        if (run == holdReports && ++holds == n) return point.at;
    }
    return -1;
}

}  // namespace vm
