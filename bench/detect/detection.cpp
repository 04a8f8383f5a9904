#include "detection.hpp"

namespace detectBench {

Detection stepDetector() {
    Detection detection;
    detection.name = "the step detector";
    detection.settingsFor = [](const GaitRecording&, const Settings& given, std::span<const GaitRecording>) {
        return given;
    };
    detection.replay = [](std::span<const InputReport> reports, const Settings& settings) {
        return replayReports(reports, settings, reportInterval);
    };
    return detection;
}

std::vector<InputReport> reportsOf(std::span<const std::int16_t> legSwing, std::size_t restReports) {
    std::vector<InputReport> reports(legSwing.size() + restReports);
    for (std::size_t i = 0; i < legSwing.size(); ++i) reports[i].legSwing = legSwing[i];
    return reports;
}

}  // namespace detectBench
