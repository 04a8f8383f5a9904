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

// How a stretch of reading ended: its time ran out, SR was held, the program was asked to end from
// outside, or the controller went away.
enum class PhaseEnd { done, skipped, request, lost };

// Pads on the left, so that 9 takes the same width as 10.
std::string twoColumns(std::uint32_t number) {
    std::string text = std::to_string(number);
    return text.size() < 2 ? " " + text : text;
}

// A connection as the calibration uses it: its controller, the lamps shown, and the watch for a
// controller that falls silent, which is initialized again as in a run.
struct CalibrationConnection {
    const CalibrationController& controller;
    bool vibration = false;  // rumble on: a re-initialization switches the motor on again too
    std::uint8_t lamps = 0;
    SilenceWatch silence{platform::clockMilliseconds()};
    Reinitialization reinitialization{};
    std::int32_t srHeld = 0;  // this controller's reports in a row with SR held
};

using Connections = std::span<CalibrationConnection>;
using PhaseOf = std::vector<TimedSwing> CalibrationPhases::*;

// Ctrl+Z at a poll step: the pulses stopped and the log written out first; once it goes on, each
// controller's silence counts from then.
void suspendCalibration(Connections connections) {
    for (CalibrationConnection& connection : connections)
        stopPulses(connection.controller.rumble, connection.controller.handle);
    flushDebugLog();
    platform::suspendProcess();
    for (CalibrationConnection& connection : connections) connection.silence.listenAgain(platform::clockMilliseconds());
}

// Reads the controllers for `milliseconds`, with the seconds left shown in `pattern`: each one's
// reports in its phases' `phase` when one is given, with their time since the start, the seconds
// then in two columns. Each cycle sleeps 1 ms and polls each controller for one report, the last
// one's read pausing when it finds none, as a run does. With `skippable`, SR held through
// holdReports reports of one controller ends it early. At a loss, `lost` is the one that went.
PhaseEnd readFor(Connections connections, std::uint32_t milliseconds, std::string_view pattern, bool skippable,
                 std::span<CalibrationPhases> phases, PhaseOf phase, std::size_t& lost) {
    const std::uint32_t start = platform::clockMilliseconds();
    std::uint32_t shown = 0;
    for (CalibrationConnection& connection : connections) connection.srHeld = 0;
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
        bool reported = false;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            CalibrationConnection& connection = connections[i];
            const CalibrationController& controller = connection.controller;
            playPulses(controller.rumble, controller.handle, false);
            const ReportPoll poll = i + 1 == connections.size() ? readStandardReport(controller.handle)
                                                                : pollStandardReport(controller.handle);
            if (poll.outcome == PollOutcome::lost) {
                lost = i;
                return PhaseEnd::lost;
            }
            if (poll.outcome == PollOutcome::pending) continue;
            reported = true;
            connection.silence.reportCame(platform::clockMilliseconds());
            recordRawPacket(poll.report, controller.reading.joyCon);
            const InputReport report = decodeInputReport(poll.report.buffer, controller.reading);
            if (phase != nullptr) (phases[i].*phase).push_back({platform::clockMilliseconds() - start, report.legSwing});
            connection.srHeld = (report.buttons & buttonSr) != 0 ? connection.srHeld + 1 : 0;
            if (skippable && connection.srHeld >= holdReports) return PhaseEnd::skipped;
        }
        if (reported) continue;
        switch (platform::outsideRequest()) {
            case platform::OutsideRequest::none: break;
            case platform::OutsideRequest::end: return PhaseEnd::request;
            case platform::OutsideRequest::suspend: suspendCalibration(connections); break;
        }
        for (CalibrationConnection& connection : connections)
            watchSilence(connection.silence, connection.reinitialization, connection.controller.handle,
                         connection.lamps, connection.vibration, connection.controller.eventValue,
                         platform::clockMilliseconds());
    }
}

struct PhaseGuide {
    std::string_view prompt;
    std::uint8_t lamps;
    std::uint32_t milliseconds;
    bool skippable;
    PhaseOf phase;
};

// The pulses fall in the countdown, which is no part of the phase: the phase's end and the next
// phase's start take about 1.2 s of its 3 s. A phase broken off by a loss keeps none of its
// reports, of any controller: it is gone through again whole.
PhaseEnd guidePhase(Connections connections, const PhaseGuide& guide, std::span<CalibrationPhases> phases,
                    std::size_t& lost) {
    print(guide.prompt);
    for (CalibrationConnection& connection : connections) {
        showLamp(connection.controller.handle, guide.lamps);
        connection.lamps = guide.lamps;
        askPulse(connection.controller.rumble, Pulse::phaseStart);
    }
    PhaseEnd end =
        readFor(connections, leadInMilliseconds, calibrationTexts::getReady, guide.skippable, phases, nullptr, lost);
    if (end == PhaseEnd::done)
        end = readFor(connections, guide.milliseconds, calibrationTexts::secondsLeft, guide.skippable, phases,
                      guide.phase, lost);
    if (end == PhaseEnd::done || end == PhaseEnd::skipped)
        for (CalibrationConnection& connection : connections) askPulse(connection.controller.rumble, Pulse::phaseEnd);
    if (end == PhaseEnd::done) print(calibrationTexts::phaseDone);
    if (end == PhaseEnd::skipped) print(calibrationTexts::jogSkipped);
    if (end == PhaseEnd::skipped || end == PhaseEnd::lost)
        for (CalibrationPhases& legPhases : phases) (legPhases.*guide.phase).clear();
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

// Ties a settings key to its field and its calibrated value. `value` points into the Calibration
// given to namedValues, which must outlive the entry.
struct NamedValue {
    std::string_view key;
    std::int32_t Settings::*field;
    const CalibratedValue* value;
};

// The values that the calibration writes, in the order that a missing key's line is added: the
// four of every calibration, then the sign of each controller's leg with the right Joy-Con alone
// or both.
std::vector<NamedValue> namedValues(const CalibrationOffer& offer) {
    const Calibration& calibration = offer.calibration;
    std::vector<NamedValue> values = {
        {"legUpThreshold", &Settings::legUpThreshold, &calibration.legUpThreshold},
        {"prsKeyTime", &Settings::prsKeyTime, &calibration.prsKeyTime},
        {"runKeyTime", &Settings::runKeyTime, &calibration.runKeyTime},
        {"adaptiveDetection", &Settings::adaptiveDetection, &calibration.adaptiveDetection},
    };
    if (offer.invertLeftSwing) values.push_back({"invertLeftSwing", &Settings::invertLeftSwing, &*offer.invertLeftSwing});
    if (offer.invertRightSwing)
        values.push_back({"invertRightSwing", &Settings::invertRightSwing, &*offer.invertRightSwing});
    return values;
}

// The settings with every value found put in, the signs too.
Settings offeredSettings(const CalibrationOffer& offer) {
    Settings settings = offer.before;
    for (const NamedValue& named : namedValues(offer))
        if (named.value->found()) settings.*named.field = named.value->value;
    return settings;
}

// Rounds to the nearest whole percent: 2 of 3 gives (200 + 1) / 3 = 67. An empty whole gives 0
// instead of a division by zero.
std::string percent(std::size_t part, std::size_t whole) {
    return std::to_string(whole == 0 ? 0 : (part * 100 + whole / 2) / whole);
}

// A controller's leg as its phases gave it, naming the controller.
void printLeg(const LegCalibration& leg, JoyCon joyCon) {
    const Calibration& values = leg.calibration;
    const auto shown = [](bool found, std::int32_t value, std::string_view none) {
        return found ? std::to_string(value) : std::string(none);
    };
    const std::string_view name =
        joyCon == JoyCon::left ? calibrationTexts::leftJoyConName : calibrationTexts::rightJoyConName;
    const std::string_view key = joyCon == JoyCon::left ? "invertLeftSwing" : "invertRightSwing";
    std::array<std::string, 2> step, threshold, hold, sign;
    const std::array<std::string_view, 2> none = {calibrationTexts::noValue, calibrationTexts::noValueEnglish};
    for (std::size_t language = 0; language < 2; ++language) {
        step[language] = shown(values.typicalStep > 0, values.typicalStep, none[language]);
        threshold[language] = shown(values.legUpThreshold.found(), values.legUpThreshold.value, none[language]);
        hold[language] = shown(values.prsKeyTime.found(), values.prsKeyTime.value, none[language]);
        sign[language] = shown(leg.sign.invert.found(), leg.sign.invert.value, none[language]);
    }
    print(calibrationTexts::fill(calibrationTexts::legValues, {name, step[0], threshold[0], hold[0], key, sign[0], name,
                                                               step[1], threshold[1], hold[1], key, sign[1]}));
}

// The values found beside those they replace, or why not, and what they would have done on the
// calibration's phases as the legs read them with the signs found.
void printResults(const CalibrationOffer& offer, const CalibrationCheck& check, bool bothLegs) {
    if (bothLegs) print(calibrationTexts::bothLegsHeading);
    for (const NamedValue& named : namedValues(offer)) {
        if (named.value->found()) {
            const std::string value = std::to_string(named.value->value);
            const std::string was = std::to_string(offer.before.*named.field);
            print(calibrationTexts::fill(calibrationTexts::valueFound, {named.key, value, was, was}));
        } else {
            print(calibrationTexts::fill(whyNot(named.value->outcome), {named.key}));
        }
    }
    const std::string steps = std::to_string(check.steps), caught = std::to_string(check.stepsCaught);
    const std::string down = percent(check.walking.keyDownMilliseconds, check.walking.milliseconds);
    const std::string presses = std::to_string(check.still.presses);
    print(calibrationTexts::checkHeading);
    print(calibrationTexts::fill(calibrationTexts::checkWalking, {steps, caught, down, caught, steps, down}));
    print(calibrationTexts::fill(calibrationTexts::checkStill, {presses, presses}));
    if (offeredSettings(offer).runKeyTime <= 0) return;
    const std::string walking = percent(check.walking.runKeyStrides, check.walking.strides);
    const std::string jogging = percent(check.jogging.runKeyStrides, check.jogging.strides);
    print(calibrationTexts::fill(calibrationTexts::checkShift, {walking, jogging, walking, jogging}));
}

// The values from the phases recorded, for the controllers worn, shown with what they would have
// done. The left Joy-Con alone (joyConMode 0) has no sign found: its swing is read as set.
CalibrationOffer computeCalibration(const std::array<CalibrationPhases, 2>& phases, const Settings& settings) {
    CalibrationOffer offer;
    offer.before = settings;
    print(calibrationTexts::resultsHeading);
    if (settings.joyConMode == 1) {
        const LegCalibration leg = calibrateLeg(phases[0], settings.invertRightSwing != 0, settings);
        offer.calibration = leg.calibration;
        offer.invertRightSwing = leg.sign.invert;
        printLeg(leg, JoyCon::right);
        printResults(offer, checkCalibration(leg.phases, offeredSettings(offer)), false);
    } else if (settings.joyConMode == 2) {
        const PairCalibration pair = calibrateBothLegs(phases[0], phases[1], settings);
        offer.calibration = pair.values;
        offer.invertLeftSwing = pair.left.sign.invert;
        offer.invertRightSwing = pair.right.sign.invert;
        printLeg(pair.left, JoyCon::left);
        printLeg(pair.right, JoyCon::right);
        printResults(offer, checkBothLegs(pair.left.phases, pair.right.phases, offeredSettings(offer)), true);
    } else {
        offer.calibration = calibrate(phases[0], settings);
        printResults(offer, checkCalibration(phases[0], calibratedSettings(offer.calibration, settings)), false);
    }
    return offer;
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

CalibrationEnd guideCalibration(std::span<const CalibrationController> controllers, const Settings& settings,
                                CalibrationProgress& progress, std::optional<CalibrationOffer>& offer) {
    if (!progress.introduced)
        for (std::string_view line : calibrationTexts::introFor(settings.joyConMode)) print(line);
    progress.introduced = true;
    const std::array<PhaseGuide, 3> guides = {{
        {calibrationTexts::stillPrompt, stillLamps, 5000, false, &CalibrationPhases::still},
        {calibrationTexts::walkingPrompt, walkingLamps, 20000, false, &CalibrationPhases::walking},
        {calibrationTexts::joggingPrompt, joggingLamps, 10000, true, &CalibrationPhases::jogging},
    }};
    std::vector<CalibrationConnection> connections;
    for (const CalibrationController& controller : controllers) connections.push_back({controller, settings.rumble == 1});
    const std::span<CalibrationPhases> phases(progress.phases.data(), controllers.size());
    PhaseEnd end = PhaseEnd::done;
    for (; progress.phasesDone < guides.size(); ++progress.phasesDone) {
        end = guidePhase(connections, guides[progress.phasesDone], phases, progress.lost);
        if (end == PhaseEnd::request || end == PhaseEnd::lost) break;
    }
    for (const CalibrationController& controller : controllers) {
        if (end == PhaseEnd::done || end == PhaseEnd::skipped) playOutPulses(controller.rumble, controller.handle);
        stopPulses(controller.rumble, controller.handle);
    }
    if (end == PhaseEnd::lost) {
        print("\n");
        print(consoleTexts::controllerTexts(controllers[progress.lost].reading.joyCon).connectionLost);
        return CalibrationEnd::lost;
    }
    for (const CalibrationController& controller : controllers) showLamp(controller.handle, 0);
    if (end == PhaseEnd::request) return CalibrationEnd::request;
    offer = computeCalibration(progress.phases, settings);
    return CalibrationEnd::done;
}

bool offerCalibration(const CalibrationOffer& offer, const SettingsFileNames& settingsFile) {
    std::vector<SettingsValue> values;
    for (const NamedValue& named : namedValues(offer))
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
