#include "calibrated.hpp"

#include <cstdio>
#include <memory>

namespace detectBench {

namespace {

// Between two stretches of one phase: longer than any stride, so that none spans them.
constexpr std::uint32_t pieceGap = 5000;

// The leading reports of a stretch left out: for standing, the time after moving that the still
// figures leave out too; for walking and running, the time the key needs to settle.
constexpr std::size_t stillLeadReports = 100;
constexpr std::size_t moveLeadReports = 80;

struct PhaseTaker {
    int activity;
    std::uint32_t milliseconds;
    std::size_t leadReports;
    std::vector<TimedSwing>* phase;
    std::vector<TimedSwing>* rightPhase;  // filled from a two-leg recording's right thigh at the same reports
};

// Counts the reports taken and not their time stamps, which also contain the gaps between
// stretches.
bool full(const PhaseTaker& taker) {
    return taker.phase->size() * reportInterval >= taker.milliseconds;
}

// Takes what the phase still lacks from the stretches of its label in one recording, and marks
// the reports taken.
void take(PhaseTaker& taker, GaitRecording& recording) {
    const std::size_t reports = recording.labels.size();
    for (std::size_t first = 0; first < reports && !full(taker);) {
        std::size_t last = first;
        while (last + 1 < reports && recording.labels[last + 1] == recording.labels[first]) ++last;
        if (recording.labels[first] == taker.activity && first + taker.leadReports <= last) {
            std::uint32_t time = taker.phase->empty() ? 0 : taker.phase->back().milliseconds + pieceGap;
            for (std::size_t i = first + taker.leadReports; i <= last && !full(taker); ++i) {
                taker.phase->push_back({time, recording.legSwing[i]});
                if (recording.legs == 2) taker.rightPhase->push_back({time, recording.rightSwing[i]});
                recording.labels[i] = calibrationLabel;
                time += reportInterval;
            }
        }
        first = last + 1;
    }
}

}  // namespace

CalibratedPack calibratePack(std::span<const GaitRecording> pack, const Settings& given, BenchOptions::Legs legs) {
    CalibratedPack calibrated;
    calibrated.scored.assign(pack.begin(), pack.end());
    std::map<std::string, std::vector<GaitRecording*>> byParticipant;
    for (GaitRecording& recording : calibrated.scored) byParticipant[recording.participant].push_back(&recording);
    for (auto& [participant, recordings] : byParticipant) {
        ParticipantCalibration entry;
        PhaseTaker takers[] = {
            {label::standing, stillPhaseMilliseconds, stillLeadReports, &entry.phases.still, &entry.rightPhases.still},
            {label::walking, walkingPhaseMilliseconds, moveLeadReports, &entry.phases.walking,
             &entry.rightPhases.walking},
            {label::running, joggingPhaseMilliseconds, moveLeadReports, &entry.phases.jogging,
             &entry.rightPhases.jogging},
        };
        // A participant without a walk is not calibrated, and keeps every report for scoring.
        bool walks = false;
        for (const GaitRecording* recording : recordings)
            for (int activity : recording->labels) walks = walks || activity == label::walking;
        if (!walks) continue;
        for (PhaseTaker& taker : takers)
            for (GaitRecording* recording : recordings) take(taker, *recording);
        const bool twoLegs = !entry.rightPhases.walking.empty();
        if (twoLegs && legs == BenchOptions::Legs::both) {
            PairCalibration pair = calibrateBothLegs(entry.phases, entry.rightPhases, given);
            entry.bothLegs = true;
            entry.correlation = pair.correlation;
            entry.calibration = pair.values;
            entry.left = std::move(pair.left);
            entry.right = std::move(pair.right);
            Settings settings = given;
            settings.joyConMode = 2;
            settings = signedSettings(entry.left.sign, JoyCon::left, settings);
            settings = signedSettings(entry.right.sign, JoyCon::right, settings);
            entry.settings = calibratedSettings(entry.calibration, settings);
        } else if (twoLegs && legs == BenchOptions::Legs::right) {
            entry.right = calibrateLeg(entry.rightPhases, given.invertRightSwing != 0, given);
            entry.calibration = entry.right.calibration;
            Settings settings = given;
            settings.joyConMode = 1;
            entry.settings = calibratedSettings(entry.calibration, signedSettings(entry.right.sign, JoyCon::right, settings));
        } else {
            // The left leg alone, of a pair too: as the left Joy-Con alone calibrates, on its phases
            // as recorded; its sign is shown, not written.
            entry.left.sign = findSwingSign(entry.phases.walking, given.invertLeftSwing != 0);
            entry.left.calibration = calibrate(entry.phases, given);
            entry.calibration = entry.left.calibration;
            entry.settings = calibratedSettings(entry.calibration, given);
        }
        calibrated.participants.emplace(participant, std::move(entry));
    }
    return calibrated;
}

Detection calibratedDetection(const CalibratedPack& calibrated) {
    Detection detection = stepDetector();
    detection.name = "the step detector, calibrated per participant";
    // The text is made now and stored in the function, so the detection does not depend on the
    // calibrated pack afterwards.
    detection.summary = [text = formatCalibrations(calibrated)] { return text; };
    // Shared, so that copies of the detection use one map and keep it alive.
    auto settings = std::make_shared<std::map<std::string, Settings>>();
    for (const auto& [participant, entry] : calibrated.participants) settings->emplace(participant, entry.settings);
    detection.settingsFor = [settings](const GaitRecording& recording, const Settings& given,
                                       std::span<const GaitRecording>) {
        const auto found = settings->find(recording.participant);
        // A participant who was not calibrated gets the given settings unchanged.
        return found != settings->end() ? found->second : given;
    };
    return detection;
}

namespace {

// Shows the number if one was found, and otherwise a dash with the outcome in brackets.
std::string valueText(const CalibratedValue& value) {
    return value.found() ? std::to_string(value.value) : std::string("- (") + toString(value.outcome) + ")";
}

double phaseSeconds(const std::vector<TimedSwing>& phase) {
    return static_cast<double>(phase.size() * reportInterval) / 1000.0;
}

std::string signText(const LegCalibration& leg) {
    char text[96];
    std::snprintf(text, sizeof text, "%s (angle skew %+.2f, swing skew %+.2f)", valueText(leg.sign.invert).c_str(),
                  leg.sign.angleSkew, leg.sign.swingSkew);
    return text;
}

std::string legLine(const char* name, const LegCalibration& leg) {
    const Calibration& c = leg.calibration;
    char line[400];
    std::snprintf(line, sizeof line,
                  "        %-5s stillPeak %5d  typicalStep %5d  strides %4u..%4u ms  legUpThreshold %s  "
                  "prsKeyTime %s  runKeyTime %s  invert%sSwing %s\n",
                  name, c.stillPeak, c.typicalStep, c.medianStride, c.slowestStride,
                  valueText(c.legUpThreshold).c_str(), valueText(c.prsKeyTime).c_str(),
                  valueText(c.runKeyTime).c_str(), name[0] == 'l' ? "Left" : "Right", signText(leg).c_str());
    return line;
}

}  // namespace

std::string formatCalibrations(const CalibratedPack& calibrated) {
    std::string text = "Calibration per participant (phases in s: still / walking / running)\n";
    char line[320];
    for (const auto& [participant, entry] : calibrated.participants) {
        const Calibration& c = entry.calibration;
        std::snprintf(line, sizeof line,
                      "  %-5s %4.1f / %4.1f / %4.1f  stillPeak %5d  typicalStep %5d  strides %4u..%4u ms  "
                      "legUpThreshold %s  prsKeyTime %s  runKeyTime %s  adaptiveDetection %s\n",
                      participant.c_str(), phaseSeconds(entry.phases.still), phaseSeconds(entry.phases.walking),
                      phaseSeconds(entry.phases.jogging), c.stillPeak, c.typicalStep, c.medianStride, c.slowestStride,
                      valueText(c.legUpThreshold).c_str(), valueText(c.prsKeyTime).c_str(),
                      valueText(c.runKeyTime).c_str(), valueText(c.adaptiveDetection).c_str());
        text += line;
        if (entry.bothLegs) {
            std::snprintf(line, sizeof line, "        the walks' correlation %+.2f\n", entry.correlation);
            text += line + legLine("left", entry.left) + legLine("right", entry.right);
        } else if (entry.settings.joyConMode == 1) {
            text += legLine("right", entry.right);
        } else {
            text += "        sign found, not written: invertLeftSwing " + signText(entry.left) + "\n";
        }
    }
    return text + "\n";
}

}  // namespace detectBench
