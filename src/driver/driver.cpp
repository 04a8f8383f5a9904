#include "driver/driver.hpp"

#include "controller/battery_watch.hpp"
#include "controller/controller_wait.hpp"
#include "driver/calibration_run.hpp"
#include "driver/carry_out.hpp"
#include "driver/collaborators.hpp"
#include "driver/console_texts.hpp"
#include "driver/rumble_pulses.hpp"
#include "driver/silence_answer.hpp"
#include "platform/platform.hpp"
#include "stepping/elevation_check.hpp"
#include "stepping/pace_stick.hpp"
#include "stepping/step_detector.hpp"

namespace {

void print(std::string_view text) { platform::consoleWrite(text); }

// Reports the controller connection's start-up events at the very points where they happen.
void stepDone(DebugEvent event) { reportEvent(event, 0); }

// What the run holds across its connections: the detector's state carries over a reconnection,
// what the battery's warnings remember, and the administrator check, which tells once a run.
struct Run {
    const Settings& settings;
    StepDetector detector;
    ControllerHandle handle = nullptr;  // the connection's at each moment, none while there is none
    BatteryWatch battery;
    ElevationCheck elevation{platformElevationProbe()};
    PaceStick stick{};  // gamepadMode 1: the virtual gamepad's stick, beside the detector
    ConnectionRumble rumble{};  // rumble 1: the connection's pulses
    bool batteryPulsed = false;  // the battery's warning is felt once a run
};

bool keyDown(const Run& run) { return run.detector.state().keyHeld != 0; }

// gamepadMode 1: the stick after the detector's state, at each report and each poll step without one.
// Without it the clock is not read.
void followStick(Run& run, ClockSource clock) {
    if (run.settings.gamepadMode == 1) moveStick(run.stick.follow(run.detector.state(), run.settings, clock()));
}

// Wherever a run lets its held key up without the step logic (an end, a loss, Ctrl+Z), the stick
// goes back to the centre at once, first.
void centreStick(Run& run) {
    if (run.settings.gamepadMode != 1) return;
    run.stick.centre();
    moveStick(0);
}

void letGo(Run& run) {
    centreStick(run);
    carryOut(run.detector.releaseHeldKey(), run.handle, run.settings);
    stopPulses(run.rumble, run.handle);
}

// How a run ends. The exit status, and whether the run's last event is programEnd, follow from
// it alone (endRun).
enum class RunEnd {
    noController,  // none listed, and none waited for
    cannotOpen,    // listed but not opened, and none waited for
    noKeyboard,    // a controller, but no keyboard to press
    lost,          // the controller went away, and is not waited for
    ended,         // SR, or an end asked for from outside
};

// The run's exit status: 0 after a normal end or when no controller is found; 1 when the
// controller cannot be used or goes away. A run that the user ended says so last.
int endRun(RunEnd end) {
    switch (end) {
        case RunEnd::ended: reportEvent(DebugEvent::programEnd, 0); return 0;
        case RunEnd::noController: return 0;
        case RunEnd::cannotOpen:
        case RunEnd::noKeyboard:
        case RunEnd::lost: return 1;
    }
    return 1;
}

// Ctrl+Z: the log written out for whoever looks at it meanwhile, then the process stopped until
// it is continued.
void suspendRun() {
    flushDebugLog();
    platform::suspendProcess();
}

// Answers a request from outside between two poll steps, or two pauses of the wait; false when
// the run is to end. Ctrl+Z lets the key up first, so that the game does not walk on while the
// program is stopped and the detector agrees that the key is up (while there is no controller,
// no key is down). Once it goes on, the controller's silence counts from then: the program was
// not listening. `silence`: the connection's watch, none while there is no connection.
bool answerOutsideRequest(Run& run, SilenceWatch* silence) {
    switch (platform::outsideRequest()) {
        case platform::OutsideRequest::none: return true;
        case platform::OutsideRequest::end: return false;
        case platform::OutsideRequest::suspend:
            letGo(run);
            suspendRun();
            if (silence != nullptr) silence->listenAgain(platform::clockMilliseconds());
            return true;
    }
    return true;
}

enum class LoopEnd { stop, request, lost };

// After a report whose actions pressed the step key, once the key-down has gone out: a game that
// runs elevated gets no key from this program, and Windows tells nobody. Only key-downs cost a
// look; every other report costs a scan of its few actions.
void checkGameElevation(const StepActions& actions, ElevationCheck& elevation) {
    for (const StepAction& action : actions) {
        if (action.kind != StepActionKind::keyPress) continue;
        if (elevation.gameRunsElevated()) {
            print(consoleTexts::gameRunsElevated);
            reportEvent(DebugEvent::gameElevated, 0);
        }
        return;
    }
}

// At each standard report: a word on the console, and the event, when the battery has come down
// to low or to critical; nothing otherwise. True when a warning was told.
bool heedBattery(BatteryWatch& battery, const InputReport& report, std::uint32_t now) {
    switch (battery.reportCame(report, now)) {
        case BatteryWarning::none: return false;
        case BatteryWarning::low:
            print(consoleTexts::batteryLow);
            reportEvent(DebugEvent::batteryLow, 0);
            return true;
        case BatteryWarning::critical:
            print(consoleTexts::batteryCritical);
            reportEvent(DebugEvent::batteryCritical, 0);
            return true;
    }
    return false;
}

// rumble 1: the first warning of the run is felt too.
void heedBattery(Run& run, const InputReport& report, std::uint32_t now) {
    if (!heedBattery(run.battery, report, now) || run.batteryPulsed) return;
    run.batteryPulsed = true;
    askPulse(run.rumble, Pulse::batteryWarning);
}

// Each cycle sleeps 1 ms and polls for one standard report. Between the poll's steps the hold
// time is tested without a report, so that a silent controller cannot keep the key down.
LoopEnd mainLoop(Run& run) {
    const ClockSource clock(platform::clockMilliseconds);
    SilenceWatch silence(clock());
    Reinitialization reinitialization;
    for (;;) {
        platform::sleepMilliseconds(1);
        ReportPoll poll = readStandardReport(run.handle);
        while (poll.outcome == PollOutcome::pending) {
            if (!answerOutsideRequest(run, &silence)) return LoopEnd::request;
            carryOut(run.detector.releaseIfExpired(run.settings, clock), run.handle, run.settings);
            followStick(run, clock);
            watchSilence(silence, reinitialization, run.handle,
                         static_cast<std::uint8_t>(run.detector.state().lampShown), run.settings.rumble == 1, clock());
            playPulses(run.rumble, run.handle, keyDown(run));
            poll = readStandardReport(run.handle);
        }
        if (poll.outcome == PollOutcome::lost) return LoopEnd::lost;
        silence.reportCame(clock());
        recordRawPacket(poll.report);
        heedBattery(run, poll.report, clock());
        const StepActions actions = run.detector.processReport(heardReport(run.rumble, poll.report), run.settings, clock);
        if (carryOut(actions, run.handle, run.settings)) return LoopEnd::stop;
        askPulseFor(run.rumble, actions);
        checkGameElevation(actions, run.elevation);
        followStick(run, clock);
        playPulses(run.rumble, run.handle, keyDown(run));
        if (!answerOutsideRequest(run, &silence)) return LoopEnd::request;
    }
}

void printCannotOpen() {
    print(consoleTexts::cannotOpen);
    print(platform::controllerOpenHint());
}

// Outside requests are looked at this often while the wait pauses.
constexpr std::uint32_t waitStepMilliseconds = 10;

// Waits for a left Joy-Con to open, enumerating when `wait` says so: each enumeration searched
// and released at once, and an open failure told when `wait` says so. Gives the handle, or none
// when an end was asked for.
ControllerHandle awaitController(Run& run, ControllerWait wait) {
    print(consoleTexts::waiting);
    std::uint32_t paused = 0;  // the wait's clock
    for (;;) {
        for (; !wait.enumerationDue(paused); paused += waitStepMilliseconds) {
            if (!answerOutsideRequest(run, nullptr)) return nullptr;
            platform::sleepMilliseconds(waitStepMilliseconds);
        }
        const DeviceList list = enumerateControllers();
        const ControllerSearch search = openJoyConL(list, stepDone);
        releaseEnumeration(list);
        wait.searched(search.outcome, paused);
        if (search.outcome == SearchOutcome::opened) return search.handle;
        if (wait.tellOpenFailure()) printCannotOpen();
    }
}

void initializeConnection(Run& run) {
    reportEvent(DebugEvent::initStart, 0);
    startRumble(run.rumble, run.handle, run.settings.rumble == 1);
    initializeController(run.handle, stepDone);
    enableConnectionRumble(run.rumble, run.handle);
}

// After a loss: the old handle closed, the wait, and the new connection set up as the old one
// was left, with the time without a controller in the raw packet log. False when an end was
// asked for meanwhile.
bool reconnect(Run& run) {
    const std::uint32_t lostAt = platform::clockMilliseconds();
    closeControllerHandle(run.handle);
    run.handle = nullptr;  // none during the wait
    run.handle = awaitController(run, ControllerWait{});
    if (run.handle == nullptr) return false;
    initializeConnection(run);
    print(consoleTexts::connected);
    carryOut(run.detector.resumeConnection(), run.handle, run.settings);
    askPulse(run.rumble, Pulse::rejoined);
    recordConnectionGap(platform::clockMilliseconds() - lostAt);
    reportEvent(DebugEvent::loopStarting, 0);
    return true;
}

// The connections to the controller and their main loops, from the first initialization to
// the end of the run.
RunEnd runController(Run& run) {
    initializeConnection(run);
    reportEvent(DebugEvent::loopStarting, 0);

    LoopEnd end = mainLoop(run);
    while (end == LoopEnd::lost) {
        // The controller went away: no key may stay down in the game, and nothing more is sent
        // to the device.
        letGo(run);
        print(consoleTexts::connectionLost);
        if (run.battery.probablyEmpty(platform::clockMilliseconds())) print(consoleTexts::batteryProbablyEmpty);
        if (run.settings.autoReconnect == 0) return RunEnd::lost;
        if (!reconnect(run)) return RunEnd::ended;
        end = mainLoop(run);
    }
    // Ended from outside, as SR would have ended it: the key up first. SR let the key up itself.
    if (end == LoopEnd::request) letGo(run);
    // SR: the end is felt before the lamp goes out.
    if (end == LoopEnd::stop) askPulse(run.rumble, Pulse::programEnd);
    playOutPulses(run.rumble, run.handle);
    centreStick(run);
    if (run.detector.state().lampShown != 0) showLamp(run.handle, 0);
    return RunEnd::ended;
}

// The controller that the run begins with, or how the run ends without one.
struct FirstController {
    ControllerHandle handle = nullptr;
    RunEnd endWithout = RunEnd::ended;  // when there is no handle
};

// The search of the start-up enumeration, and with autoReconnect the wait for a controller when
// it finds none to use.
FirstController firstController(DeviceList list, Run& run, bool keyboardReady) {
    ControllerWait wait;
    const ControllerSearch search = openJoyConL(list, stepDone);
    wait.searched(search.outcome, 0);
    if (search.outcome == SearchOutcome::opened) return {search.handle};
    if (wait.tellOpenFailure()) printCannotOpen();
    // Without a keyboard to press there is nothing to wait for.
    if (run.settings.autoReconnect == 0 || !keyboardReady) {
        if (search.outcome == SearchOutcome::openFailed) return {nullptr, RunEnd::cannotOpen};
        print(consoleTexts::notFound);
        return {nullptr, RunEnd::noController};
    }
    return {awaitController(run, wait), RunEnd::ended};
}

// The guided calibration. With autoReconnect a controller that goes away is waited for as in a
// run, and the calibration goes on with the phase that the loss broke off.
RunEnd runCalibration(Run& run, std::optional<CalibrationOffer>& offer) {
    initializeConnection(run);
    reportEvent(DebugEvent::loopStarting, 0);
    CalibrationProgress progress;
    while (guideCalibration(run.handle, run.settings, run.rumble, progress, offer) == CalibrationEnd::lost) {
        if (run.settings.autoReconnect == 0) return RunEnd::lost;
        if (!reconnect(run)) return RunEnd::ended;
    }
    return RunEnd::ended;
}

}  // namespace

int runStepwright(RunMode mode, const SettingsFileNames& settingsFile) {
    platform::beginConsole();
    keepConsoleOpenAtEnd();
    for (std::string_view line : consoleTexts::banner) print(line);

    const Settings settings = loadSettings(settingsFile.file());

    print(consoleTexts::initializing);
    const DeviceList list = enumerateControllers();
    print(consoleTexts::initializeComplete);

    // From here on an end from outside is answered, never the signal's default action: the
    // log, once open, is kept whatever the moment of the end.
    platform::watchOutsideRequests();
    openDebugLog(settings);
    printDeviceList(list);

    // A calibration tells what it does once the controller is there.
    if (mode == RunMode::walk)
        for (std::string_view line : consoleTexts::instructions) print(line);

    const bool keyboardReady = prepareKeyRecord(settings);
    platform::beginTimerResolution();

    Run run{settings, {}, nullptr, {}};
    const FirstController first = firstController(list, run, keyboardReady);
    run.handle = first.handle;
    RunEnd end = first.endWithout;
    // Without a keyboard to press, the controller is left uninitialized.
    std::optional<CalibrationOffer> offer;
    if (run.handle != nullptr && !keyboardReady) end = RunEnd::noKeyboard;
    else if (run.handle != nullptr && mode == RunMode::walk) end = runController(run);
    else if (run.handle != nullptr) end = runCalibration(run, offer);
    int status = endRun(end);

    closeDebugLog();
    platform::endTimerResolution();
    releaseEnumeration(list);
    closeController(run.handle);
    // A run ended from outside ends as the request would have ended it, without waiting for Enter.
    if (platform::stopWatchingOutsideRequests()) platform::endAsRequested();
    // With the run's handlers given back, Ctrl+C at the question ends the process at once, the
    // file untouched; the debug log is already closed.
    if (offer && !offerCalibration(*offer, settingsFile)) status = 1;
    waitForEnter();
    return status;
}
