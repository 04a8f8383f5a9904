#include "driver/driver.hpp"

#include "driver/collaborators.hpp"
#include "controller/silence_watch.hpp"
#include "driver/console_texts.hpp"
#include "platform/platform.hpp"
#include "stepping/elevation_check.hpp"
#include "stepping/step_detector.hpp"

namespace {

void print(std::string_view text) { platform::consoleWrite(text); }

// Reports the controller connection's start-up events at the very points where they happen.
void stepDone(DebugEvent event) { reportEvent(event, 0); }

// Carries out one report's actions in their order; true once `stop` is reached.
bool carryOut(const StepActions& actions, ControllerHandle handle, const Settings& settings) {
    for (const StepAction& action : actions) {
        switch (action.kind) {
            case StepActionKind::event: reportEvent(action.event, action.value); break;
            case StepActionKind::keyPress: pressKey(settings); break;
            case StepActionKind::keyRelease: releaseKey(settings); break;
            case StepActionKind::runKeyPress: pressRunKey(settings); break;
            case StepActionKind::runKeyRelease: releaseRunKey(settings); break;
            case StepActionKind::lamp: showLamp(handle, static_cast<std::uint8_t>(action.value)); break;
            case StepActionKind::stop: return true;
        }
    }
    return false;
}

// Ctrl+Z: the log written out for whoever looks at it meanwhile, then the process stopped until
// it is continued.
void suspendRun() {
    flushDebugLog();
    platform::suspendProcess();
}

// Answers a request from outside between two poll steps; false when the run is to end. Ctrl+Z
// lets the key up first, so that the game does not walk on while the program is stopped and the
// detector agrees that the key is up. Once it goes on, the controller's silence counts from
// then: the program was not listening.
bool answerOutsideRequest(StepDetector& detector, ControllerHandle handle, const Settings& settings,
                          SilenceWatch& silence) {
    switch (platform::outsideRequest()) {
        case platform::OutsideRequest::none: return true;
        case platform::OutsideRequest::end: return false;
        case platform::OutsideRequest::suspend:
            carryOut(detector.releaseHeldKey(), handle, settings);
            suspendRun();
            silence.listenAgain(platform::clockMilliseconds());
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
            reportEvent(DebugEvent::gameElevated, 0);
            print(consoleTexts::gameRunsElevated);
        }
        return;
    }
}

// At a poll step without a standard report: a controller that is still there but has sent none
// for a while has lost its report mode, and is initialized again with the lamp as last asked.
void watchSilence(SilenceWatch& silence, const StepDetector& detector, ControllerHandle handle, ClockSource clock) {
    if (!silence.reinitializeDue(clock())) return;
    reportEvent(DebugEvent::controllerSilent, 0);
    reinitializeController(handle, static_cast<std::uint8_t>(detector.state().lampShown));
}

// Each cycle sleeps 1 ms and polls for one standard report. Between the poll's steps the hold
// time is tested without a report, so that a silent controller cannot keep the key down.
LoopEnd mainLoop(StepDetector& detector, ControllerHandle handle, const Settings& settings, ElevationCheck& elevation) {
    const ClockSource clock(platform::clockMilliseconds);
    SilenceWatch silence(clock());
    for (;;) {
        platform::sleepMilliseconds(1);
        ReportPoll poll = readStandardReport(handle);
        while (poll.outcome == PollOutcome::pending) {
            if (!answerOutsideRequest(detector, handle, settings, silence)) return LoopEnd::request;
            carryOut(detector.releaseIfExpired(settings, clock), handle, settings);
            watchSilence(silence, detector, handle, clock);
            poll = readStandardReport(handle);
        }
        if (poll.outcome == PollOutcome::lost) return LoopEnd::lost;
        silence.reportCame(clock());
        recordRawPacket(poll.report);
        const StepActions actions = detector.processReport(poll.report, settings, clock);
        if (carryOut(actions, handle, settings)) return LoopEnd::stop;
        checkGameElevation(actions, elevation);
        if (!answerOutsideRequest(detector, handle, settings, silence)) return LoopEnd::request;
    }
}

void printCannotOpen() {
    print(consoleTexts::cannotOpen);
    print(platform::controllerOpenHint());
}

// While there is no controller, one enumeration a second.
constexpr std::uint32_t enumerationPauseMilliseconds = 1000;
// Outside requests are looked at this often meanwhile.
constexpr std::uint32_t waitStepMilliseconds = 10;

// False when the run is to end: an end was asked for from outside during the pause.
bool pauseBeforeEnumeration() {
    for (std::uint32_t waited = 0; waited < enumerationPauseMilliseconds; waited += waitStepMilliseconds) {
        switch (platform::outsideRequest()) {
            case platform::OutsideRequest::none: break;
            case platform::OutsideRequest::end: return false;
            case platform::OutsideRequest::suspend:
                // No key is down while there is no controller.
                suspendRun();
                break;
        }
        platform::sleepMilliseconds(waitStepMilliseconds);
    }
    return true;
}

// Waits for a left Joy-Con to open: every second a new enumeration, searched and released at
// once. One that is listed but cannot be opened is told once for each time it appears, and
// tried again at the next enumeration. Gives the handle, or none when an end was asked for.
ControllerHandle awaitController(bool openFailureShown) {
    print(consoleTexts::waiting);
    for (;;) {
        if (!pauseBeforeEnumeration()) return nullptr;
        const DeviceList list = enumerateControllers();
        const ControllerSearch search = openJoyConL(list, stepDone);
        releaseEnumeration(list);
        switch (search.outcome) {
            case SearchOutcome::notFound: openFailureShown = false; break;
            case SearchOutcome::openFailed:
                if (!openFailureShown) printCannotOpen();
                openFailureShown = true;
                break;
            case SearchOutcome::opened: return search.handle;
        }
    }
}

void initializeConnection(ControllerHandle handle) {
    reportEvent(DebugEvent::initStart, 0);
    initializeController(handle, stepDone);
}

// After a loss: the old handle closed, the wait, and the new connection set up as the old one
// was left, with the time without a controller in the raw packet log. False when an end was
// asked for meanwhile.
bool reconnect(StepDetector& detector, ControllerHandle& handle, const Settings& settings) {
    const std::uint32_t lostAt = platform::clockMilliseconds();
    closeControllerHandle(handle);
    handle = awaitController(false);
    if (handle == nullptr) return false;
    initializeConnection(handle);
    print(consoleTexts::connected);
    carryOut(detector.resumeConnection(), handle, settings);
    recordConnectionGap(platform::clockMilliseconds() - lostAt);
    reportEvent(DebugEvent::loopStarting, 0);
    return true;
}

// The connections to the controller and their main loops, from the first initialization to
// the end of the run; `handle` is the connection's at each moment, none while there is none.
// The exit status of the run.
int runController(ControllerHandle& handle, const Settings& settings) {
    initializeConnection(handle);
    reportEvent(DebugEvent::loopStarting, 0);

    StepDetector detector;
    ElevationCheck elevation(platformElevationProbe());  // tells once a run, across reconnects
    LoopEnd end = mainLoop(detector, handle, settings, elevation);
    while (end == LoopEnd::lost) {
        // The controller went away: no key may stay down in the game, and nothing more is sent
        // to the device.
        carryOut(detector.releaseHeldKey(), handle, settings);
        print(consoleTexts::connectionLost);
        if (settings.autoReconnect == 0) return 1;
        if (!reconnect(detector, handle, settings)) {
            reportEvent(DebugEvent::programEnd, 0);
            return 0;
        }
        end = mainLoop(detector, handle, settings, elevation);
    }
    // Ended from outside, as SR would have ended it: the key up first.
    if (end == LoopEnd::request) carryOut(detector.releaseHeldKey(), handle, settings);
    if (detector.state().lampShown != 0) showLamp(handle, 0);
    reportEvent(DebugEvent::programEnd, 0);
    return 0;
}

// The controller of the run: the search of the start-up enumeration, and with autoReconnect the
// wait for one when it finds none to use. None when the run is to end without a controller,
// with its exit status in `status`.
ControllerHandle firstController(DeviceList list, const Settings& settings, bool keyboardReady, int& status) {
    const ControllerSearch search = openJoyConL(list, stepDone);
    // Without a keyboard to press there is nothing to wait for.
    const bool waits = settings.autoReconnect != 0 && keyboardReady;
    switch (search.outcome) {
        case SearchOutcome::opened: return search.handle;
        case SearchOutcome::notFound:
            if (!waits) {
                print(consoleTexts::notFound);
                return nullptr;
            }
            break;
        case SearchOutcome::openFailed:
            printCannotOpen();
            if (!waits) {
                status = 1;
                return nullptr;
            }
            break;
    }
    ControllerHandle handle = awaitController(search.outcome == SearchOutcome::openFailed);
    if (handle == nullptr) reportEvent(DebugEvent::programEnd, 0);
    return handle;
}

}  // namespace

int runStepwright() {
    platform::beginConsole();
    keepConsoleOpenAtEnd();
    for (std::string_view line : consoleTexts::banner) print(line);

    const Settings settings = loadSettings();

    print(consoleTexts::initializing);
    const DeviceList list = enumerateControllers();
    print(consoleTexts::initializeComplete);

    // From here on an end from outside is answered, never the signal's default action: the
    // log, once open, is kept whatever the moment of the end.
    platform::watchOutsideRequests();
    openDebugLog(settings);
    printDeviceList(list);

    for (std::string_view line : consoleTexts::instructions) print(line);

    const bool keyboardReady = prepareKeyRecord(settings);
    platform::beginTimerResolution();

    int status = 0;
    ControllerHandle handle = firstController(list, settings, keyboardReady, status);
    // Without a keyboard to press, the controller is left uninitialized.
    if (handle != nullptr) status = keyboardReady ? runController(handle, settings) : 1;

    closeDebugLog();
    platform::endTimerResolution();
    releaseEnumeration(list);
    closeController(handle);
    // A run ended from outside ends as the request would have ended it, without waiting for Enter.
    if (platform::stopWatchingOutsideRequests()) platform::endAsRequested();
    waitForEnter();
    return status;
}
