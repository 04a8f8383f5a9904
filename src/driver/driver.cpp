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
#include "stepping/step_detector.hpp"
#include "stepping/two_legs.hpp"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace {

void print(std::string_view text) { platform::consoleWrite(text); }

// Reports the controller connection's start-up events at the very points where they happen.
void stepDone(DebugEvent event) { reportEvent(event, 0); }

// One controller of the run and what watches it, over all its connections: the same for the left
// Joy-Con and the right one.
struct Link {
    JoyCon joyCon = JoyCon::left;
    ControllerHandle handle = nullptr;  // none while there is none to use
    bool connected = false;             // initialized and read by the loop
    SilenceWatch silence{0};
    Reinitialization reinitialization;
    BatteryWatch battery;  // what the battery's warnings remember
    // With autoReconnect, once lost while the other controller goes on: looked for at the poll
    // steps, an enumeration a second as the wait does, on the time since the loss.
    bool lookedFor = false;
    ControllerWait wait;
    std::uint32_t lostAt = 0;
    ConnectionRumble rumble{};  // rumble 1: the connection's pulses
};

Leg legOf(const Link& link) { return link.joyCon == JoyCon::left ? Leg::left : Leg::right; }

const consoleTexts::ControllerTexts& textsOf(const Link& link) { return consoleTexts::controllerTexts(link.joyCon); }

// What the run holds across its connections: the legs' detectors carry over a reconnection, each
// controller's watches, and the administrator check, which tells once a run.
struct Run {
    const Settings& settings;
    TwoLegs legs;
    std::array<Link, 2> links{};
    std::size_t linkCount = 1;  // the first linkCount links are the controllers worn
    ElevationCheck elevation{platformElevationProbe()};
    bool batteryPulsed = false;  // the battery's warning is felt once a run

    explicit Run(const Settings& chosen) : settings(chosen), legs(wornOf(chosen)) {
        if (chosen.joyConMode == 1) links[0].joyCon = JoyCon::right;
        if (chosen.joyConMode == 2) {
            links[1].joyCon = JoyCon::right;
            linkCount = 2;
        }
    }

    std::span<Link> worn() { return {links.data(), linkCount}; }
    Link& first() { return links[0]; }

    static LegsWorn wornOf(const Settings& chosen) {
        return chosen.joyConMode == 1 ? LegsWorn::right : chosen.joyConMode == 2 ? LegsWorn::both : LegsWorn::left;
    }
};

// With both controllers worn, an event about one of them says which.
std::int32_t eventValueOf(const Run& run, const Link& link) {
    return run.linkCount == 2 ? legEventOf(legOf(link)) : 0;
}

ReportReading readingOf(const Run& run, const Link& link) {
    const std::int32_t invert = link.joyCon == JoyCon::left ? run.settings.invertLeftSwing : run.settings.invertRightSwing;
    return ReportReading{link.joyCon, invert != 0};
}

bool keyDown(const Run& run) { return run.legs.keyHeld(); }

// gamepadMode 1: the stick after the legs' state, at each report and each poll step without one.
// Without it the clock is not read.
void followStick(Run& run, ClockSource clock) {
    if (run.settings.gamepadMode == 1) moveStick(run.legs.followStick(run.settings, clock()));
}

// Wherever a run lets its held key up without the step logic (an end, a loss, Ctrl+Z), the stick
// goes back to the centre at once, first.
void centreStick(Run& run) {
    if (run.settings.gamepadMode != 1) return;
    run.legs.centreStick();
    moveStick(0);
}

void letGo(Run& run) {
    centreStick(run);
    carryOut(run.legs.releaseHeldKey(), run.first().handle, run.settings);
    for (Link& link : run.worn()) stopPulses(link.rumble, link.handle);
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
// program is stopped and the detectors agree that the key is up (while there is no controller,
// no key is down). Once it goes on, each connected controller's silence counts from then: the
// program was not listening.
bool answerOutsideRequest(Run& run) {
    switch (platform::outsideRequest()) {
        case platform::OutsideRequest::none: return true;
        case platform::OutsideRequest::end: return false;
        case platform::OutsideRequest::suspend:
            letGo(run);
            suspendRun();
            for (Link& link : run.worn())
                if (link.connected) link.silence.listenAgain(platform::clockMilliseconds());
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

// At a poll step without a standard report: a controller that is still there but has sent none
// for a while is initialized again with its lamp as last asked (silence_answer.hpp).
void watchSilence(Link& link, const Run& run, ClockSource clock) {
    watchSilence(link.silence, link.reinitialization, link.handle,
                 static_cast<std::uint8_t>(run.legs.detector(legOf(link)).state().lampShown), run.settings.rumble == 1,
                 eventValueOf(run, link), clock());
}

// At each standard report: a word on the console, and the event, when the battery has come down
// to low or to critical; nothing otherwise. True when a warning was told.
bool tellBattery(Link& link, const Run& run, const InputReport& report, std::uint32_t now) {
    switch (link.battery.reportCame(report, now)) {
        case BatteryWarning::none: return false;
        case BatteryWarning::low:
            print(textsOf(link).batteryLow);
            reportEvent(DebugEvent::batteryLow, eventValueOf(run, link));
            return true;
        case BatteryWarning::critical:
            print(textsOf(link).batteryCritical);
            reportEvent(DebugEvent::batteryCritical, eventValueOf(run, link));
            return true;
    }
    return false;
}

// rumble 1: the first warning of the run is felt too, on the controller that gave it.
void heedBattery(Link& link, Run& run, const InputReport& report, std::uint32_t now) {
    if (!tellBattery(link, run, report, now) || run.batteryPulsed) return;
    run.batteryPulsed = true;
    askPulse(link.rumble, Pulse::batteryWarning);
}

void printCannotOpen(const Link& link) {
    print(textsOf(link).cannotOpen);
    print(platform::controllerOpenHint());
}

void initializeConnection(const Run& run, Link& link) {
    reportEvent(DebugEvent::initStart, 0);
    startRumble(link.rumble, link.handle, run.settings.rumble == 1);
    initializeController(link.handle, stepDone);
    enableConnectionRumble(link.rumble, link.handle);
}

// The controller went away: no key of its leg may stay down in the game, nothing more is sent to
// it, and the console says which one it was.
void tellLoss(Link& link) {
    link.connected = false;
    print(textsOf(link).connectionLost);
    if (link.battery.probablyEmpty(platform::clockMilliseconds())) print(textsOf(link).batteryProbablyEmpty);
}

// A controller lost while the other one goes on: its leg let go, and with autoReconnect the
// handle closed and the controller looked for from the poll steps.
void loseOne(Run& run, Link& link) {
    carryOut(run.legs.legLost(legOf(link)), link.handle, run.settings);
    stopPulses(link.rumble, link.handle);
    followStick(run, ClockSource(platform::clockMilliseconds));
    tellLoss(link);
    if (run.settings.autoReconnect == 0) return;
    closeControllerHandle(link.handle);
    link.handle = nullptr;
    link.lookedFor = true;
    link.wait = ControllerWait{};
    link.lostAt = platform::clockMilliseconds();
    print(textsOf(link).waiting);
}

// A controller opened again joins the run: initialized as at the start, its leg resumed as it
// was left, and its time without a connection in the raw packet log.
void rejoin(Run& run, Link& link) {
    initializeConnection(run, link);
    print(textsOf(link).connected);
    carryOut(run.legs.resumeConnection(legOf(link)), link.handle, run.settings);
    askPulse(link.rumble, Pulse::rejoined);
    recordConnectionGap(platform::clockMilliseconds() - link.lostAt, link.joyCon);
    link.silence = SilenceWatch(platform::clockMilliseconds());
    link.reinitialization = Reinitialization{};
    link.lookedFor = false;
    link.connected = true;
}

// At a poll step without a report: a controller that is looked for, searched once its wait is due.
void lookFor(Run& run, Link& link) {
    const std::uint32_t waited = platform::clockMilliseconds() - link.lostAt;
    if (!link.wait.enumerationDue(waited)) return;
    const DeviceList list = enumerateControllers();
    const ControllerSearch search = openJoyCon(list, link.joyCon, stepDone);
    releaseEnumeration(list);
    link.wait.searched(search.outcome, waited);
    if (search.outcome == SearchOutcome::opened) {
        link.handle = search.handle;
        rejoin(run, link);
    } else if (link.wait.tellOpenFailure()) {
        printCannotOpen(link);
    }
}

// One report of a controller: its watches, the raw packet log, the legs, and the actions carried
// out on that controller. True at stop.
bool takeReport(Run& run, Link& link, const InputReport& read, ClockSource clock) {
    link.silence.reportCame(clock());
    recordRawPacket(read, link.joyCon);
    const InputReport report = decodeInputReport(read.buffer, readingOf(run, link));
    heedBattery(link, run, report, clock());
    const StepActions actions =
        run.legs.processReport(legOf(link), heardReport(link.rumble, report), run.settings, clock);
    if (carryOut(actions, link.handle, run.settings)) return true;
    askPulseFor(link.rumble, actions);
    checkGameElevation(actions, run.elevation);
    followStick(run, clock);
    playPulses(link.rumble, link.handle, keyDown(run));
    return false;
}

// A poll step without a report: the release test, the stick, each connected controller's silence
// watch and each lost one's search.
void idleStep(Run& run, ClockSource clock) {
    carryOut(run.legs.releaseIfExpired(run.settings, clock), run.first().handle, run.settings);
    followStick(run, clock);
    for (Link& link : run.worn()) {
        if (!link.connected) continue;
        watchSilence(link, run, clock);
        playPulses(link.rumble, link.handle, keyDown(run));
    }
    for (Link& link : run.worn())
        if (link.lookedFor) lookFor(run, link);
}

Link* lastConnected(Run& run) {
    Link* last = nullptr;
    for (Link& link : run.worn())
        if (link.connected) last = &link;
    return last;
}

std::size_t connectedCount(Run& run) {
    std::size_t count = 0;
    for (const Link& link : run.worn()) count += link.connected ? 1 : 0;
    return count;
}

// Each cycle sleeps 1 ms and polls each connected controller for one standard report, the last
// one's read pausing 1 ms when it finds none: one pause a poll step, whatever the controllers.
// Between the poll's steps the hold time is tested without a report, so that a silent controller
// cannot keep the key down. A controller lost while another is connected leaves the loop
// running; the last one lost ends it, and `lost` is that one.
LoopEnd mainLoop(Run& run, Link*& lost) {
    const ClockSource clock(platform::clockMilliseconds);
    for (Link& link : run.worn()) {
        if (!link.connected) continue;
        link.silence = SilenceWatch(clock());
        link.reinitialization = Reinitialization{};
    }
    for (;;) {
        platform::sleepMilliseconds(1);
        for (bool reported = false; !reported;) {
            for (Link& link : run.worn()) {
                if (!link.connected) continue;
                const ReportPoll poll =
                    &link == lastConnected(run) ? readStandardReport(link.handle) : pollStandardReport(link.handle);
                if (poll.outcome == PollOutcome::lost && connectedCount(run) == 1) {
                    lost = &link;
                    return LoopEnd::lost;
                }
                if (poll.outcome == PollOutcome::lost) loseOne(run, link);
                if (poll.outcome != PollOutcome::report) continue;
                reported = true;
                if (takeReport(run, link, poll.report, clock)) return LoopEnd::stop;
            }
            if (reported) break;
            if (!answerOutsideRequest(run)) return LoopEnd::request;
            idleStep(run, clock);
        }
        if (!answerOutsideRequest(run)) return LoopEnd::request;
    }
}

// Outside requests are looked at this often while the wait pauses.
constexpr std::uint32_t waitStepMilliseconds = 10;

bool missing(const Link& link) { return link.handle == nullptr; }

// Waits for the controllers without a handle to open, enumerating when their waits say so: each
// enumeration searched and released at once, and an open failure told when a wait says so.
// `all`: until every one has opened, else until one has. False when an end was asked for.
bool awaitControllers(Run& run, bool all) {
    for (const Link& link : run.worn())
        if (missing(link)) print(textsOf(link).waiting);
    std::uint32_t paused = 0;  // the wait's clock
    for (;;) {
        const auto due = [&run, &paused] {
            for (const Link& link : run.worn())
                if (missing(link) && link.wait.enumerationDue(paused)) return true;
            return false;
        };
        for (; !due(); paused += waitStepMilliseconds) {
            if (!answerOutsideRequest(run)) return false;
            platform::sleepMilliseconds(waitStepMilliseconds);
        }
        const DeviceList list = enumerateControllers();
        std::array<bool, 2> searched{};
        bool opened = false, stillMissing = false;
        for (std::size_t i = 0; i < run.linkCount; ++i) {
            Link& link = run.links[i];
            if (!missing(link)) continue;
            const ControllerSearch search = openJoyCon(list, link.joyCon, stepDone);
            link.wait.searched(search.outcome, paused);
            searched[i] = true;
            link.handle = search.handle;
            opened |= search.outcome == SearchOutcome::opened;
            stillMissing |= search.outcome != SearchOutcome::opened;
        }
        releaseEnumeration(list);
        if (all ? !stillMissing : opened) return true;
        for (std::size_t i = 0; i < run.linkCount; ++i)
            if (searched[i] && missing(run.links[i]) && run.links[i].wait.tellOpenFailure())
                printCannotOpen(run.links[i]);
    }
}

// After the last connected controller was lost: the old handles closed, the wait for one of them,
// and each new connection set up as the old one was left, with the time without it in the raw
// packet log. The others are looked for from the poll steps. With `all` (a calibration, which
// reads every controller worn in each phase), the wait is for every one that is not connected,
// and one still connected is kept as it is. False when an end was asked for meanwhile.
bool reconnect(Run& run, Link& last, bool all = false) {
    last.lostAt = platform::clockMilliseconds();
    for (Link& link : run.worn()) {
        if (link.connected) continue;
        closeControllerHandle(link.handle);
        link.handle = nullptr;  // none during the wait
        link.wait = ControllerWait{};
        link.lookedFor = false;
    }
    if (!awaitControllers(run, all)) return false;
    for (Link& link : run.worn()) {
        if (link.connected) continue;
        if (missing(link)) {
            link.lookedFor = true;
            continue;
        }
        initializeConnection(run, link);
        print(textsOf(link).connected);
        carryOut(run.legs.resumeConnection(legOf(link)), link.handle, run.settings);
        askPulse(link.rumble, Pulse::rejoined);
        recordConnectionGap(platform::clockMilliseconds() - link.lostAt, link.joyCon);
        link.connected = true;
    }
    reportEvent(DebugEvent::loopStarting, 0);
    return true;
}

// The connections to the controllers and their main loops, from the first initialization to
// the end of the run.
RunEnd runController(Run& run) {
    for (Link& link : run.worn()) {
        initializeConnection(run, link);
        link.connected = true;
    }
    reportEvent(DebugEvent::loopStarting, 0);

    Link* lost = nullptr;
    LoopEnd end = mainLoop(run, lost);
    while (end == LoopEnd::lost) {
        // The last controller went away: no key may stay down in the game, and nothing more is
        // sent to the device.
        letGo(run);
        tellLoss(*lost);
        if (run.settings.autoReconnect == 0) return RunEnd::lost;
        if (!reconnect(run, *lost)) return RunEnd::ended;
        end = mainLoop(run, lost);
    }
    // Ended from outside, as SR would have ended it: the key up first. SR let its own leg's key
    // up itself; the other leg may still hold it.
    if (end == LoopEnd::request || run.legs.keyHeld()) letGo(run);
    // SR: the end is felt before the lamp goes out.
    for (Link& link : run.worn()) {
        if (!link.connected) continue;
        if (end == LoopEnd::stop) askPulse(link.rumble, Pulse::programEnd);
        playOutPulses(link.rumble, link.handle);
    }
    centreStick(run);
    for (Link& link : run.worn())
        if (link.connected && run.legs.detector(legOf(link)).state().lampShown != 0) showLamp(link.handle, 0);
    return RunEnd::ended;
}

// The search of the start-up enumeration for every controller worn, and with autoReconnect the
// wait for those it does not find to use. None: every one is there.
std::optional<RunEnd> firstControllers(DeviceList list, Run& run, bool keyboardReady) {
    bool allOpened = true, openFailed = false;
    for (Link& link : run.worn()) {
        const ControllerSearch search = openJoyCon(list, link.joyCon, stepDone);
        link.wait.searched(search.outcome, 0);
        link.handle = search.handle;
        allOpened &= search.outcome == SearchOutcome::opened;
        openFailed |= search.outcome == SearchOutcome::openFailed;
    }
    if (allOpened) return std::nullopt;
    for (const Link& link : run.worn())
        if (missing(link) && link.wait.tellOpenFailure()) printCannotOpen(link);
    // Without a keyboard to press there is nothing to wait for.
    if (run.settings.autoReconnect == 0 || !keyboardReady) {
        if (openFailed) return RunEnd::cannotOpen;
        for (const Link& link : run.worn())
            if (missing(link)) print(textsOf(link).notFound);
        return RunEnd::noController;
    }
    if (!awaitControllers(run, true)) return RunEnd::ended;
    return std::nullopt;
}

// The guided calibration, on every controller worn at once. With autoReconnect a controller that
// goes away is waited for as in a run, and the calibration goes on with the phase that the loss
// broke off once every one is there.
RunEnd runCalibration(Run& run, std::optional<CalibrationOffer>& offer) {
    for (Link& link : run.worn()) {
        initializeConnection(run, link);
        link.connected = true;
    }
    reportEvent(DebugEvent::loopStarting, 0);
    CalibrationProgress progress;
    for (;;) {
        std::vector<CalibrationController> controllers;
        for (Link& link : run.worn())
            controllers.push_back({link.handle, readingOf(run, link), link.rumble, eventValueOf(run, link)});
        if (guideCalibration(controllers, run.settings, progress, offer) != CalibrationEnd::lost) return RunEnd::ended;
        Link& lost = run.links[progress.lost];
        lost.connected = false;
        if (run.settings.autoReconnect == 0 || !reconnect(run, lost, true)) {
            // The controller that is still there shows no phase any more.
            for (Link& link : run.worn())
                if (link.connected) showLamp(link.handle, 0);
            return run.settings.autoReconnect == 0 ? RunEnd::lost : RunEnd::ended;
        }
    }
}

// Every handle closed, the library last.
void closeControllers(Run& run) {
    for (std::size_t i = run.linkCount; i-- > 1;) closeControllerHandle(run.links[i].handle);
    closeController(run.first().handle);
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
        for (std::string_view line : consoleTexts::instructionsFor(settings.joyConMode)) print(line);

    const bool keyboardReady = prepareKeyRecord(settings);
    platform::beginTimerResolution();

    Run run(settings);
    const std::optional<RunEnd> endWithout = firstControllers(list, run, keyboardReady);
    RunEnd end = endWithout.value_or(RunEnd::ended);
    // Without a keyboard to press, the controllers are left uninitialized.
    std::optional<CalibrationOffer> offer;
    if (!endWithout && !keyboardReady) end = RunEnd::noKeyboard;
    else if (!endWithout && mode == RunMode::walk) end = runController(run);
    else if (!endWithout) end = runCalibration(run, offer);
    int status = endRun(end);

    closeDebugLog();
    platform::endTimerResolution();
    releaseEnumeration(list);
    closeControllers(run);
    // A run ended from outside ends as the request would have ended it, without waiting for Enter.
    if (platform::stopWatchingOutsideRequests()) platform::endAsRequested();
    // With the run's handlers given back, Ctrl+C at the question ends the process at once, the
    // file untouched; the debug log is already closed.
    if (offer && !offerCalibration(*offer, settingsFile)) status = 1;
    waitForEnter();
    return status;
}
