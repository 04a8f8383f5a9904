#include "driver/calibration_run.hpp"

#include <array>
#include <string>
#include <vector>

#include "driver/calibration_texts.hpp"
#include "driver/collaborators.hpp"
#include "driver/console_texts.hpp"
#include "driver/silence_answer.hpp"
#include "platform/platform.hpp"
#include "stepping/step_detector.hpp"

namespace {

void print(std::string_view text) { platform::consoleWrite(text); }

// The countdown before each phase, for the wearer to begin the movement; its reports are no
// part of the phase.
constexpr std::uint32_t leadInMilliseconds = 3000;

// The player lamps of each phase: one more lit as the calibration goes on.
constexpr std::uint8_t stillLamps = 0x01;
constexpr std::uint8_t walkingLamps = 0x03;
constexpr std::uint8_t joggingLamps = 0x07;

enum class PhaseEnd { done, skipped, request, lost };

std::string twoColumns(std::uint32_t number) {
    std::string text = std::to_string(number);
    return text.size() < 2 ? " " + text : text;
}

// The connection as the calibration uses it: its handle, its pulses, the lamps shown, and the
// watch for a controller that falls silent, which is initialized again as in a run.
struct CalibrationConnection {
    ControllerHandle handle;
    ReportReading reading;
    ConnectionRumble& rumble;
    bool vibration = false;  // rumble on: a re-initialization switches the motor on again too
    std::uint8_t lamps = 0;
    SilenceWatch silence{platform::clockMilliseconds()};
    Reinitialization reinitialization{};
};

// Reads the controller for `milliseconds`, with the seconds left shown in `pattern`: the
// reports in `phase` when one is given, with their time since the start, the seconds then in two
// columns. With `skippable`, SR held through holdReports reports ends it early.
PhaseEnd readFor(CalibrationConnection& connection, std::uint32_t milliseconds, std::string_view pattern, bool skippable,
                 std::vector<TimedSwing>* phase) {
    const ControllerHandle handle = connection.handle;
    const std::uint32_t start = platform::clockMilliseconds();
    std::uint32_t shown = 0;
    std::int32_t srHeld = 0;
    for (;;) {
        const std::uint32_t elapsed = platform::clockMilliseconds() - start;
        if (elapsed >= milliseconds) return PhaseEnd::done;
        const std::uint32_t secondsLeft = (milliseconds - elapsed + 999) / 1000;
        if (secondsLeft != shown) {
            const std::string number = phase != nullptr ? twoColumns(secondsLeft) : std::to_string(secondsLeft);
            print(calibrationTexts::fill(pattern, {number, number}));
            shown = secondsLeft;
        }
        platform::sleepMilliseconds(1);
        playPulses(connection.rumble, handle, false);
        const ReportPoll poll = readStandardReport(handle);
        if (poll.outcome == PollOutcome::lost) return PhaseEnd::lost;
        if (poll.outcome == PollOutcome::pending) {
            switch (platform::outsideRequest()) {
                case platform::OutsideRequest::none: break;
                case platform::OutsideRequest::end: return PhaseEnd::request;
                case platform::OutsideRequest::suspend:
                    stopPulses(connection.rumble, handle);
                    flushDebugLog();
                    platform::suspendProcess();
                    connection.silence.listenAgain(platform::clockMilliseconds());
                    break;
            }
            watchSilence(connection.silence, connection.reinitialization, handle, connection.lamps,
                         connection.vibration, 0, platform::clockMilliseconds());
            continue;
        }
        connection.silence.reportCame(platform::clockMilliseconds());
        recordRawPacket(poll.report, connection.reading.joyCon);
        const InputReport report = decodeInputReport(poll.report.buffer, connection.reading);
        if (phase != nullptr) phase->push_back({platform::clockMilliseconds() - start, report.legSwing});
        srHeld = (report.buttons & buttonSr) != 0 ? srHeld + 1 : 0;
        if (skippable && srHeld >= holdReports) return PhaseEnd::skipped;
    }
}

struct PhaseGuide {
    std::string_view prompt;
    std::uint8_t lamps;
    std::uint32_t milliseconds;
    bool skippable;
};

// The pulses fall in the countdown, which is no part of the phase: the phase's end and the next
// phase's start take about 1.2 s of its 3 s. A phase broken off by a loss keeps none of its
// reports: it is gone through again whole.
PhaseEnd guidePhase(CalibrationConnection& connection, const PhaseGuide& guide, std::vector<TimedSwing>& phase) {
    print(guide.prompt);
    showLamp(connection.handle, guide.lamps);
    connection.lamps = guide.lamps;
    askPulse(connection.rumble, Pulse::phaseStart);
    PhaseEnd end = readFor(connection, leadInMilliseconds, calibrationTexts::getReady, guide.skippable, nullptr);
    if (end == PhaseEnd::done)
        end = readFor(connection, guide.milliseconds, calibrationTexts::secondsLeft, guide.skippable, &phase);
    if (end == PhaseEnd::done || end == PhaseEnd::skipped) askPulse(connection.rumble, Pulse::phaseEnd);
    if (end == PhaseEnd::done) print(calibrationTexts::phaseDone);
    if (end == PhaseEnd::skipped) {
        print(calibrationTexts::jogSkipped);
        phase.clear();
    }
    if (end == PhaseEnd::lost) phase.clear();
    return end;
}

std::string_view whyNot(CalibrationOutcome outcome) {
    switch (outcome) {
        case CalibrationOutcome::found: break;
        case CalibrationOutcome::noSwing: return calibrationTexts::noSwing;
        case CalibrationOutcome::notStill: return calibrationTexts::notStill;
        case CalibrationOutcome::fewSteps: return calibrationTexts::fewSteps;
        case CalibrationOutcome::jogSkipped: return calibrationTexts::jogSkippedValue;
        case CalibrationOutcome::fewJogSteps: return calibrationTexts::fewJogSteps;
        case CalibrationOutcome::samePace: return calibrationTexts::samePace;
        case CalibrationOutcome::fewCaught: return calibrationTexts::fewCaught;
        case CalibrationOutcome::shortHold: return calibrationTexts::shortHold;
        case CalibrationOutcome::unclearSign: return calibrationTexts::unclearSign;
    }
    return {};
}

struct NamedValue {
    std::string_view key;
    std::int32_t Settings::*field;
    const CalibratedValue* value;
};

std::array<NamedValue, 4> namedValues(const Calibration& calibration) {
    return {{
        {"legUpThreshold", &Settings::legUpThreshold, &calibration.legUpThreshold},
        {"prsKeyTime", &Settings::prsKeyTime, &calibration.prsKeyTime},
        {"runKeyTime", &Settings::runKeyTime, &calibration.runKeyTime},
        {"adaptiveDetection", &Settings::adaptiveDetection, &calibration.adaptiveDetection},
    }};
}

std::string percent(std::size_t part, std::size_t whole) {
    return std::to_string(whole == 0 ? 0 : (part * 100 + whole / 2) / whole);
}

void printResults(const CalibrationPhases& phases, const CalibrationOffer& offer) {
    print(calibrationTexts::resultsHeading);
    for (const NamedValue& named : namedValues(offer.calibration)) {
        if (named.value->found()) {
            const std::string value = std::to_string(named.value->value);
            const std::string was = std::to_string(offer.before.*named.field);
            print(calibrationTexts::fill(calibrationTexts::valueFound, {named.key, value, was, was}));
        } else {
            print(calibrationTexts::fill(whyNot(named.value->outcome), {named.key}));
        }
    }
    const Settings settings = calibratedSettings(offer.calibration, offer.before);
    const CalibrationCheck check = checkCalibration(phases, settings);
    const std::string steps = std::to_string(check.steps), caught = std::to_string(check.stepsCaught);
    const std::string down = percent(check.walking.keyDownMilliseconds, check.walking.milliseconds);
    const std::string presses = std::to_string(check.still.presses);
    print(calibrationTexts::checkHeading);
    print(calibrationTexts::fill(calibrationTexts::checkWalking, {steps, caught, down, caught, steps, down}));
    print(calibrationTexts::fill(calibrationTexts::checkStill, {presses, presses}));
    if (settings.runKeyTime <= 0) return;
    const std::string walking = percent(check.walking.runKeyStrides, check.walking.strides);
    const std::string jogging = percent(check.jogging.runKeyStrides, check.jogging.strides);
    print(calibrationTexts::fill(calibrationTexts::checkShift, {walking, jogging, walking, jogging}));
}

// The reason that a refused rewrite is told with, naming the settings file, its backup or its
// temporary name as the console shows them.
std::string whyNotSaved(SaveOutcome outcome, std::string_view file, std::string_view backup,
                        std::string_view temporary) {
    using calibrationTexts::fill;
    switch (outcome) {
        case SaveOutcome::unreadable: return fill(calibrationTexts::refusedUnreadable, {file, file});
        case SaveOutcome::notAFile: return fill(calibrationTexts::refusedNotAFile, {file, file});
        case SaveOutcome::brokenLink: return fill(calibrationTexts::refusedBrokenLink, {file, file});
        case SaveOutcome::readOnly: return fill(calibrationTexts::refusedReadOnly, {file, file});
        case SaveOutcome::noPermission: return fill(calibrationTexts::refusedNoPermission, {file, file});
        case SaveOutcome::folderNotWritable: return fill(calibrationTexts::refusedFolderNotWritable, {file, file});
        case SaveOutcome::noFolder: return fill(calibrationTexts::refusedNoFolder, {file, file});
        case SaveOutcome::wouldNotRead: return fill(calibrationTexts::refusedWouldNotRead, {file, file});
        case SaveOutcome::backupFailed: return fill(calibrationTexts::refusedBackup, {backup, backup});
        case SaveOutcome::noTemporaryName:
            return fill(calibrationTexts::refusedNoTemporaryName, {temporary, temporary, temporary});
        case SaveOutcome::saved:
        case SaveOutcome::savedThroughLink:
        case SaveOutcome::created:
        case SaveOutcome::damaged:
        case SaveOutcome::writeFailed: break;
    }
    return std::string(calibrationTexts::refusedWriteFailed);
}

}  // namespace

CalibrationEnd guideCalibration(ControllerHandle handle, ReportReading reading, const Settings& settings,
                                ConnectionRumble& rumble,
                                CalibrationProgress& progress,
                                std::optional<CalibrationOffer>& offer) {
    if (!progress.introduced)
        for (std::string_view line : calibrationTexts::intro) print(line);
    progress.introduced = true;
    CalibrationPhases& phases = progress.phases;
    const std::array<std::pair<PhaseGuide, std::vector<TimedSwing>*>, 3> guides = {{
        {{calibrationTexts::stillPrompt, stillLamps, 5000, false}, &phases.still},
        {{calibrationTexts::walkingPrompt, walkingLamps, 20000, false}, &phases.walking},
        {{calibrationTexts::joggingPrompt, joggingLamps, 10000, true}, &phases.jogging},
    }};
    CalibrationConnection connection{handle, reading, rumble, settings.rumble == 1};
    PhaseEnd end = PhaseEnd::done;
    for (; progress.phasesDone < guides.size(); ++progress.phasesDone) {
        const auto& [guide, phase] = guides[progress.phasesDone];
        end = guidePhase(connection, guide, *phase);
        if (end == PhaseEnd::request || end == PhaseEnd::lost) break;
    }
    if (end == PhaseEnd::done || end == PhaseEnd::skipped) playOutPulses(rumble, handle);
    stopPulses(rumble, handle);
    if (end == PhaseEnd::lost) {
        print("\n");
        print(consoleTexts::connectionLost);
        return CalibrationEnd::lost;
    }
    showLamp(handle, 0);
    if (end == PhaseEnd::request) return CalibrationEnd::request;
    offer = CalibrationOffer{calibrate(phases, settings), settings};
    printResults(phases, *offer);
    return CalibrationEnd::done;
}

bool offerCalibration(const CalibrationOffer& offer, const SettingsFileNames& settingsFile) {
    std::vector<SettingsValue> values;
    for (const NamedValue& named : namedValues(offer.calibration))
        if (named.value->found()) values.push_back({named.key, named.field, named.value->value});
    if (values.empty()) {
        print(calibrationTexts::nothingToSave);
        return true;
    }
    const std::string file = platform::consoleTextOf(settingsFile.file());
    const std::string backup = platform::consoleTextOf(settingsFile.backup());
    // The answer is what is typed once the question is asked: an Enter pressed during the phases
    // is none.
    platform::discardTypedInput();
    print(calibrationTexts::fill(calibrationTexts::savePrompt, {file, file}));
    const std::optional<std::string> answer = platform::consoleReadLine();
    // A console shows the Enter typed; input from a file or a pipe does not.
    if (!platform::consoleAttachment().inputIsConsole) print("\n");
    if (!answer || !answer->empty()) {
        print(calibrationTexts::fill(calibrationTexts::leftAsItWas, {file, file}));
        return true;
    }
    const SaveOutcome outcome = saveSettingsValues(values, settingsFile.paths());
    switch (outcome) {
        case SaveOutcome::saved:
            print(calibrationTexts::fill(calibrationTexts::saved, {file, backup, file, backup}));
            return true;
        case SaveOutcome::savedThroughLink:
            print(calibrationTexts::fill(calibrationTexts::savedThroughLink, {file, file}));
            return true;
        case SaveOutcome::created: print(calibrationTexts::fill(calibrationTexts::savedNew, {file, file})); return true;
        case SaveOutcome::damaged:
            print(calibrationTexts::fill(calibrationTexts::saveDamaged, {file, backup, file, backup}));
            return false;
        case SaveOutcome::unreadable:
        case SaveOutcome::notAFile:
        case SaveOutcome::brokenLink:
        case SaveOutcome::readOnly:
        case SaveOutcome::noPermission:
        case SaveOutcome::folderNotWritable:
        case SaveOutcome::noFolder:
        case SaveOutcome::wouldNotRead:
        case SaveOutcome::backupFailed:
        case SaveOutcome::noTemporaryName:
        case SaveOutcome::writeFailed: break;
    }
    print(calibrationTexts::fill(calibrationTexts::saveFailed, {file, file}));
    print(whyNotSaved(outcome, file, backup, platform::consoleTextOf(settingsFile.temporary())));
    return false;
}
