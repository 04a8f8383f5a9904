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
            case StepActionKind::lamp: showLamp(handle, static_cast<std::uint8_t>(action.value)); break;
            case StepActionKind::stop: return true;
        }
    }
    return false;
}

// Initialization and the main loop; the exit status of the run.
int runController(ControllerHandle handle, const Settings& settings) {
    reportEvent(DebugEvent::initStart, 0);
    initializeController(handle, stepDone);
    reportEvent(DebugEvent::loopStarting, 0);

    StepDetector detector;
    const ClockSource clock(platform::clockMilliseconds);
    for (;;) {
        platform::sleepMilliseconds(1);
        const std::optional<InputReport> report = readStandardReport(handle);
        if (!report) {
            // The controller went away: no key may stay down in the game, and nothing more
            // is sent to the device.
            carryOut(detector.releaseHeldKey(), handle, settings);
            print(consoleTexts::connectionLost);
            return 1;
        }
        recordRawPacket(*report);
        if (carryOut(detector.processReport(*report, settings, clock), handle, settings)) break;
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

    const bool keyboardReady = prepareKeyRecord();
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
    waitForEnter();
    return status;
}
