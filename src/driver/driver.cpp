#include "driver/driver.hpp"

#include "driver/collaborators.hpp"
#include "driver/console_texts.hpp"
#include "platform/platform.hpp"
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
            case StepActionKind::runKeyPress: pressRunKey(); break;
            case StepActionKind::runKeyRelease: releaseRunKey(); break;
            case StepActionKind::lamp: showLamp(handle, static_cast<std::uint8_t>(action.value)); break;
            case StepActionKind::stop: return true;
        }
    }
    return false;
}

// Answers a request from outside between two poll steps; false when the run is to end. Ctrl+Z
// lets the key up first, so that the game does not walk on while the program is stopped and the
// detector agrees that the key is up; the log is written out for whoever looks at it meanwhile.
bool answerOutsideRequest(StepDetector& detector, ControllerHandle handle, const Settings& settings) {
    switch (platform::outsideRequest()) {
        case platform::OutsideRequest::none: return true;
        case platform::OutsideRequest::end: return false;
        case platform::OutsideRequest::suspend:
            carryOut(detector.releaseHeldKey(), handle, settings);
            flushDebugLog();
            platform::suspendProcess();
            return true;
    }
    return true;
}

enum class LoopEnd { stop, request, lost };

// Each cycle sleeps 1 ms and polls for one standard report. Between the poll's steps the hold
// time is tested without a report, so that a silent controller cannot keep the key down.
LoopEnd mainLoop(StepDetector& detector, ControllerHandle handle, const Settings& settings) {
    const ClockSource clock(platform::clockMilliseconds);
    for (;;) {
        platform::sleepMilliseconds(1);
        ReportPoll poll = readStandardReport(handle);
        while (poll.outcome == PollOutcome::pending) {
            if (!answerOutsideRequest(detector, handle, settings)) return LoopEnd::request;
            carryOut(detector.releaseIfExpired(settings, clock), handle, settings);
            poll = readStandardReport(handle);
        }
        if (poll.outcome == PollOutcome::lost) return LoopEnd::lost;
        recordRawPacket(poll.report);
        if (carryOut(detector.processReport(poll.report, settings, clock), handle, settings)) return LoopEnd::stop;
        if (!answerOutsideRequest(detector, handle, settings)) return LoopEnd::request;
    }
}

// Initialization and the main loop; the exit status of the run.
int runController(ControllerHandle handle, const Settings& settings) {
    platform::watchOutsideRequests();
    reportEvent(DebugEvent::initStart, 0);
    initializeController(handle, stepDone);
    reportEvent(DebugEvent::loopStarting, 0);

    StepDetector detector;
    switch (mainLoop(detector, handle, settings)) {
        case LoopEnd::stop: break;
        case LoopEnd::request:
            // Ended from outside, as SR would have ended it: the key up first.
            carryOut(detector.releaseHeldKey(), handle, settings);
            break;
        case LoopEnd::lost:
            // The controller went away: no key may stay down in the game, and nothing more
            // is sent to the device.
            carryOut(detector.releaseHeldKey(), handle, settings);
            print(consoleTexts::connectionLost);
            return 1;
    }
    if (detector.state().lampShown != 0) showLamp(handle, 0);
    reportEvent(DebugEvent::programEnd, 0);
    return 0;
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

    openDebugLog(settings);
    printDeviceList(list);

    for (std::string_view line : consoleTexts::instructions) print(line);

    const bool keyboardReady = prepareKeyRecord(settings);
    platform::beginTimerResolution();

    int status = 0;
    const ControllerSearch search = openJoyConL(list, stepDone);
    switch (search.outcome) {
        case SearchOutcome::notFound:
            print(consoleTexts::notFound);
            break;
        case SearchOutcome::openFailed:
            print(consoleTexts::cannotOpen);
            print(platform::controllerOpenHint());
            status = 1;
            break;
        case SearchOutcome::opened:
            // Without a keyboard to press, the controller is left uninitialized.
            status = keyboardReady ? runController(search.handle, settings) : 1;
            break;
    }

    closeDebugLog();
    platform::endTimerResolution();
    releaseEnumeration(list);
    closeController(search.handle);
    // A run ended from outside ends as the request would have ended it, without waiting for Enter.
    if (platform::stopWatchingOutsideRequests()) platform::endAsRequested();
    waitForEnter();
    return status;
}
