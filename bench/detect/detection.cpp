#include "detection.hpp"

#include <memory>

#include "replay/text_format.hpp"
#include "replay/tuning.hpp"
#include "scoring.hpp"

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
    detection.summary = [] { return std::string(); };
    return detection;
}

namespace {

// Whether a recording's labels hold both paces: walking and running, stridesOfAPace strides or
// more of each as the benchmark counts them.
bool hasBothPaces(const GaitRecording& recording, const ReplayTimeline& timeline) {
    // The run key argument is true because strides are counted only then. Just the number of
    // strides is used, not whether the run key was down for them.
    const Tally tally = scoreRecording(recording, timeline, true);
    return tally.walkingStrides.of >= stridesOfAPace && tally.runningStrides.of >= stridesOfAPace;
}

struct AdviceCounts {
    std::size_t thresholds = 0;    // recordings with a suggested legUpThreshold
    std::size_t detectors = 0;     // recordings with a suggested adaptiveDetection 1
    std::size_t recordings = 0;
    std::size_t bothPaces = 0;     // recordings with walking and running strides
    std::size_t bothPacesFound = 0;  // of them, those with a suggested runKeyTime
    std::size_t paces = 0;         // recordings with a suggested runKeyTime
};

}  // namespace

Detection replayAdvice(ReplayAdvice advice) {
    Detection detection = stepDetector();
    detection.name = "the step detector, stepwright-replay's suggested";
    detection.name += advice.threshold ? " adaptiveDetection and legUpThreshold" : "";
    detection.name += advice.threshold && advice.runKeyTime ? " and" : "";
    detection.name += advice.runKeyTime ? " runKeyTime" : "";
    detection.name += " in place of the given where it suggests one,";
    const auto counts = std::make_shared<AdviceCounts>();
    detection.settingsFor = [advice, counts](const GaitRecording& recording, const Settings& given,
                                             std::span<const GaitRecording>) {
        Settings settings = given;
        const std::vector<InputReport> reports = reportsOf(recording.legSwing);
        ++counts->recordings;
        if (advice.threshold) {
            // The replay's advice: the detector first, then the threshold for the detector it suggests.
            settings = advisedDetector(adviseDetector(reports, given, reportInterval), given);
            counts->detectors += settings.adaptiveDetection != given.adaptiveDetection ? 1 : 0;
            const ThresholdAdvice suggestion =
                adviseThreshold(detectorSwings(reports, settings), given.legUpThreshold, reportInterval);
            if (suggestion.found) {
                settings.legUpThreshold = suggestion.suggested;
                ++counts->thresholds;
            }
        }
        if (advice.runKeyTime && given.runKeyTime > 0) {
            const ReplayTimeline timeline = replayReports(reports, given, reportInterval);
            const std::vector<bool> missed =
                missedLifts(timeline.lifts, swingsOf(reports), given.legUpThreshold, reportInterval);
            const PaceAdvice pace = advisePace(strideTimes(timeline.lifts, reportInterval), missed, given.runKeyTime);
            const bool both = hasBothPaces(recording, timeline);
            counts->bothPaces += both ? 1 : 0;
            if (pace.found) {
                settings.runKeyTime = pace.suggested;
                ++counts->paces;
                counts->bothPacesFound += both ? 1 : 0;
            }
        }
        return settings;
    };
    detection.summary = [advice, counts] {
        std::string text;
        if (advice.threshold)
            text += formatText("a suggested legUpThreshold for %zu of the %zu recordings, adaptiveDetection 1 for %zu\n",
                               counts->thresholds, counts->recordings, counts->detectors);
        if (advice.runKeyTime)
            text += formatText("a suggested runKeyTime for %zu of the %zu recordings, %zu of the %zu with walking and "
                               "running strides\n",
                               counts->paces, counts->recordings, counts->bothPacesFound, counts->bothPaces);
        return text;
    };
    return detection;
}

// The vector is created at its full length and only the first legSwing.size() reports are filled
// in; the rest reports at the end keep their initial state.
std::vector<InputReport> reportsOf(std::span<const std::int16_t> legSwing, std::size_t restReports) {
    std::vector<InputReport> reports(legSwing.size() + restReports);
    for (std::size_t i = 0; i < legSwing.size(); ++i) reports[i].legSwing = legSwing[i];
    return reports;
}

}  // namespace detectBench
