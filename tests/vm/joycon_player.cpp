// The virtual Joy-Cons of the real-kernel tests: makes the scenario's devices through uhid,
// answers every subcommand as a left or a right Joy-Con does, plays each Joy-Con its own
// timeline of the scenario in real time and writes the output reports that it receives to the
// trace.
//
//   stepwright-vm-player [--driver] SCENARIO TRACE READY
//
// READY is created once every device made at the start has its hidraw node, so that the
// program, which enumerates only once, finds them; with --driver (the kernel's Joy-Con driver
// is loaded) only once the driver has also made each Joy-Con's motion sensor device, the last
// step of its set-up. Output reports that come before READY are the kernel's own and go to the
// trace as "driver" lines; those after it as "write" lines. With --driver, once its timeline
// has run out, a Joy-Con goes on as a real one at rest: a standard report every 15 ms (the
// driver counts a longer gap as lost reports and warns); SIGUSR1 then holds its shoulder button
// (L on the left, R on the right) through a few of them ("press" in the trace). Without it
// nothing comes after the timeline, as the scenario format says. A device whose timeline has an
// `appear` is made that much later ("created" in the trace); READY does not wait for it. At a
// disconnect the Joy-Con is destroyed; with a `reappear` after it, it is made again (a new
// hidraw node, "created") and its next timeline played. Ends once every Joy-Con that plays a
// timeline has reached a disconnect that nothing follows, or on SIGTERM. With --driver, each
// standard report whose battery byte (byte 2) differs from the one before is followed in the
// trace by what the driver's power supply devices show once the kernel has taken the report in
// ("battery").
//
// The first timeline is played to the first left Joy-Con among the records that no
// `controller` line names (a right one when there is no left one); each other timeline to its
// own record. Lines about a Joy-Con with a timeline of its own beside the first carry its
// product id, "T @0x2007 write ...", as the simulated controller's trace does.

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "joycon_protocol.hpp"
#include "sim/scenario.hpp"
#include "uhid_device.hpp"
#include "vm_trace.hpp"

namespace {

// The program switches to non-blocking reads right after its third output report (the lamp
// command, with no pause after it), which is where a scenario's timeline starts. The player
// cannot see that switch, so its timeline starts when the third output report arrives.
constexpr int writesBeforeTimeline = 3;

constexpr int readyPollMilliseconds = 5;
constexpr std::int64_t reportInterval = 15;
constexpr int pressReports = 10;

volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t pressRequested = 0;

void onTerminate(int) { stopRequested = 1; }
void onPress(int) { pressRequested = 1; }

// Hidraw nodes present, each with its node under /dev.
std::size_t hidrawNodes() {
    std::size_t count = 0;
    DIR* dir = opendir("/sys/class/hidraw");
    if (dir == nullptr) return 0;
    while (const dirent* entry = readdir(dir)) {
        struct stat node{};
        if (entry->d_name[0] != '.' && stat((std::string("/dev/") + entry->d_name).c_str(), &node) == 0) ++count;
    }
    closedir(dir);
    return count;
}

// Input devices whose name ends with " IMU": the Joy-Con driver's motion sensor devices.
std::size_t motionSensorDevices() {
    std::size_t count = 0;
    DIR* dir = opendir("/sys/class/input");
    if (dir == nullptr) return 0;
    while (const dirent* entry = readdir(dir)) {
        if (std::string(entry->d_name).rfind("input", 0) != 0) continue;
        std::FILE* file = std::fopen((std::string("/sys/class/input/") + entry->d_name + "/name").c_str(), "r");
        if (file == nullptr) continue;
        char name[256] = {};
        const bool read = std::fgets(name, sizeof name, file) != nullptr;
        std::fclose(file);
        const std::string text = read ? std::string(name) : std::string();
        if (text.size() > 4 && text.compare(text.size() - 5, 5, " IMU\n") == 0) ++count;
    }
    closedir(dir);
    return count;
}

// The first line of a file under /sys, without its line feed; "?" when it cannot be read.
std::string sysfsValue(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return "?";
    char value[128] = {};
    const bool read = std::fgets(value, sizeof value, file) != nullptr;
    std::fclose(file);
    std::string text = read ? std::string(value) : std::string("?");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The power supply devices, each as " NAME CAPACITY_LEVEL STATUS", in the order the directory
// lists them; " none" when there is none. The Joy-Con driver makes one for each controller.
std::string powerSupplies() {
    std::string found;
    if (DIR* dir = opendir("/sys/class/power_supply")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            const std::string device = std::string("/sys/class/power_supply/") + entry->d_name;
            found += " " + std::string(entry->d_name) + " " + sysfsValue(device + "/capacity_level") + " " +
                     sysfsValue(device + "/status");
        }
        closedir(dir);
    }
    return found.empty() ? " none" : found;
}

struct VirtualDevice {
    std::unique_ptr<vm::UhidDevice> uhid = std::make_unique<vm::UhidDevice>();
    std::optional<vm::JoyConSide> side;        // none for a device that is no Joy-Con
    std::optional<vm::JoyConProtocol> joyCon;  // the protocol of a Joy-Con, while it is made
    std::string tag;                           // what its trace lines start with: "@0x2007 " or nothing
    std::optional<std::size_t> controller;     // the place of the Joy-Con that plays a timeline to it
};

// A Joy-Con that plays one timeline of the scenario.
struct Controller {
    std::size_t device = 0;    // its place among the devices (and the scenario's records)
    std::size_t timeline = 0;  // its place among the scenario's timelines
    std::int64_t createAt = -1;  // when it is to be made again after a disconnect
    std::size_t connection = 0;  // 0: the first timeline; n: that of the n-th reappearance
    int writes = 0;              // of this connection
    std::int64_t timelineStart = -1;
    std::size_t next = 0;  // the next point of the connection's timeline
    std::int64_t lastReportAt = -1;
    int pressLeft = 0;     // standard reports still to send with the shoulder button held
    int lastBattery = -1;  // byte 2 of the last standard report sent; -1: none
    bool gone = false;     // at a disconnect that no reappearance follows
};

struct Player {
    sim::Scenario scenario;
    std::vector<VirtualDevice> devices;  // one per record, made or not
    std::vector<Controller> controllers;
    std::vector<std::int64_t> appearAt;  // per timeline: when its devices are to be made; -1 once made
    bool driver = false;
    vm::TraceFile trace;
    std::string readyPath;
    bool ready = false;
};

std::string tagOf(const sim::Scenario& scenario, std::size_t timeline) {
    const std::optional<std::uint16_t> productId = scenario.traceTag(timeline);
    if (!productId) return {};
    char tag[16];
    std::snprintf(tag, sizeof tag, "@0x%04x ", *productId);
    return tag;
}

// The record that plays the first timeline: the first left Joy-Con among those that no
// `controller` line names, else the first right one.
std::optional<std::size_t> firstTimelinePlayer(const Player& player) {
    for (const vm::JoyConSide side : {vm::JoyConSide::left, vm::JoyConSide::right})
        for (std::size_t d = 0; d < player.devices.size(); ++d)
            if (player.devices[d].side == side && player.scenario.timelineOf(d) == 0) return d;
    return std::nullopt;
}

void setUp(Player& player) {
    const sim::Scenario& scenario = player.scenario;
    for (std::size_t d = 0; d < scenario.devices.size(); ++d) {
        VirtualDevice& device = player.devices.emplace_back();
        device.side = vm::joyConSideOf(scenario.devices[d].vendorId, scenario.devices[d].productId);
        device.tag = tagOf(scenario, scenario.timelineOf(d));
    }
    const auto plays = [&player](std::size_t device, std::size_t timeline) {
        player.devices[device].controller = player.controllers.size();
        player.controllers.push_back({.device = device, .timeline = timeline});
    };
    if (const std::optional<std::size_t> first = firstTimelinePlayer(player)) plays(*first, 0);
    for (std::size_t t = 1; t < scenario.timelines.size(); ++t) plays(scenario.timelines[t].device, t);
    const std::int64_t now = vm::monotonicMilliseconds();
    for (const sim::Timeline& timeline : scenario.timelines) player.appearAt.push_back(now + timeline.appearAfter);
}

const std::vector<sim::TimelinePoint>& timelineOf(const Player& player, const Controller& controller) {
    const sim::Timeline& timeline = player.scenario.timelines[controller.timeline];
    return controller.connection == 0 ? timeline.points : timeline.reappearances[controller.connection - 1].timeline;
}

bool make(Player& player, std::size_t d) {
    VirtualDevice& device = player.devices[d];
    const sim::ScenarioDevice& record = player.scenario.devices[d];
    std::string error;
    if (!device.uhid->create(record, error)) {
        std::fprintf(stderr, "player: %s\n", error.c_str());
        return false;
    }
    if (device.side) device.joyCon.emplace(vm::macFromSerial(record.serial), *device.side);
    return true;
}

void markReady(Player& player) {
    player.ready = true;
    if (std::FILE* marker = std::fopen(player.readyPath.c_str(), "w")) std::fclose(marker);
}

// Ready once the devices made so far have their hidraw nodes (and, with the driver, the Joy-Cons
// their motion sensor devices); at once when none is made yet.
void checkReady(Player& player) {
    if (player.ready) return;
    std::size_t made = 0;
    std::size_t joyCons = 0;
    for (const VirtualDevice& device : player.devices) {
        if (device.uhid->descriptor() < 0) continue;
        ++made;
        if (device.side) ++joyCons;
    }
    if (made > 0 && hidrawNodes() < made) return;
    if (player.driver && motionSensorDevices() < joyCons) return;
    markReady(player);
}

// Makes what is due: each timeline's devices at its `appear` (at once without one), and each
// Joy-Con back after its disconnect, as new. False when one cannot be made.
bool createDue(Player& player) {
    const std::int64_t now = vm::monotonicMilliseconds();
    for (std::size_t t = 0; t < player.appearAt.size(); ++t) {
        if (player.appearAt[t] < 0 || now < player.appearAt[t]) continue;
        for (std::size_t d = 0; d < player.devices.size(); ++d)
            if (player.scenario.timelineOf(d) == t && !make(player, d)) return false;
        if (player.scenario.timelines[t].appearAfter > 0) player.trace.line(tagOf(player.scenario, t) + "created");
        player.appearAt[t] = -1;
    }
    for (Controller& controller : player.controllers) {
        if (controller.createAt < 0 || now < controller.createAt) continue;
        controller.createAt = -1;
        if (!make(player, controller.device)) return false;
        player.trace.line(player.devices[controller.device].tag + "created");
    }
    return true;
}

void sendInput(Player& player, VirtualDevice& device, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return;
    if (device.joyCon) device.joyCon->sent(bytes);
    device.uhid->sendInput(bytes);
    if (!device.controller || bytes[0] != standardReportId) return;
    Controller& controller = player.controllers[*device.controller];
    controller.lastReportAt = vm::monotonicMilliseconds();
    // The kernel has handled the report when the write returns: its power supply shows it now.
    if (!player.driver || bytes.size() < 3 || bytes[2] == controller.lastBattery) return;
    controller.lastBattery = bytes[2];
    char battery[8] = {};
    std::snprintf(battery, sizeof battery, "0x%02x", bytes[2]);
    player.trace.line(device.tag + "battery " + battery + powerSupplies());
}

// A scenario's `report` holds the 48 bytes that the program reads; a Joy-Con sends a standard
// report or a reply with one byte more. A `raw` report of another length goes as it is.
std::vector<std::uint8_t> fullSize(std::vector<std::uint8_t> bytes) {
    if (bytes.size() == vm::joyConInputSize - 1 &&
        (bytes[0] == standardReportId || bytes[0] == vm::subcommandReplyId))
        bytes.push_back(0);
    return bytes;
}

// False once the device has gone away.
bool takeEvent(Player& player, VirtualDevice& device) {
    std::optional<vm::OutputReport> output;
    if (!device.uhid->readEvent(output)) return false;
    if (!output) return true;
    const std::int64_t now = vm::monotonicMilliseconds();
    const std::string kind = player.ready ? "write " : "driver ";
    player.trace.line(now, device.tag + kind + vm::lengthAndHex(output->bytes.data(), output->bytes.size()));
    if (device.joyCon) {
        if (std::optional<std::vector<std::uint8_t>> reply = device.joyCon->answer(output->bytes))
            sendInput(player, device, *reply);
    }
    if (!device.controller || !player.ready) return true;
    Controller& controller = player.controllers[*device.controller];
    if (++controller.writes == writesBeforeTimeline) controller.timelineStart = now;
    return true;
}

bool timelineDone(const Player& player, const Controller& controller) {
    return controller.timelineStart >= 0 && controller.next >= timelineOf(player, controller).size();
}

// Plays every point of the controller's timeline that is due, and once the timeline has run out
// the reports that a controller sends by itself.
void playDue(Player& player, Controller& controller) {
    if (controller.gone || controller.timelineStart < 0) return;
    VirtualDevice& device = player.devices[controller.device];
    const std::vector<sim::TimelinePoint>& timeline = timelineOf(player, controller);
    while (controller.next < timeline.size() &&
           controller.timelineStart + timeline[controller.next].at <= vm::monotonicMilliseconds()) {
        const sim::TimelinePoint& point = timeline[controller.next++];
        if (point.kind == sim::TimelineKind::disconnect) {
            player.trace.line(device.tag + "lost");
            device.uhid->destroy();
            device.joyCon.reset();
            const std::vector<sim::Reappearance>& reappearances =
                player.scenario.timelines[controller.timeline].reappearances;
            if (controller.connection >= reappearances.size()) {
                controller.gone = true;
                return;
            }
            controller.createAt = vm::monotonicMilliseconds() + reappearances[controller.connection].after;
            ++controller.connection;
            controller.writes = 0;
            controller.timelineStart = -1;
            controller.next = 0;
            controller.lastReportAt = -1;
            controller.lastBattery = -1;
            return;
        }
        sendInput(player, device, fullSize(point.bytes));
    }
    if (!player.driver || !timelineDone(player, controller) || !device.joyCon) return;
    if (controller.lastReportAt >= 0 && vm::monotonicMilliseconds() < controller.lastReportAt + reportInterval)
        return;
    if (controller.pressLeft == pressReports) player.trace.line(device.tag + "press");
    const bool shoulder = controller.pressLeft > 0;
    if (controller.pressLeft > 0) --controller.pressLeft;
    sendInput(player, device, device.joyCon->restReport(shoulder));
}

// A press asked for goes to every Joy-Con at rest once one is.
void takePressRequest(Player& player) {
    if (pressRequested == 0 || !player.driver) return;
    bool taken = false;
    for (Controller& controller : player.controllers) {
        if (controller.gone || !timelineDone(player, controller)) continue;
        controller.pressLeft = pressReports;
        taken = true;
    }
    if (taken) pressRequested = 0;
}

// How long to wait for the kernel before something else is due, -1 for as long as it takes.
int waitMilliseconds(const Player& player) {
    if (!player.ready) return readyPollMilliseconds;
    std::optional<std::int64_t> dueAt;
    const auto due = [&dueAt](std::int64_t at) {
        if (!dueAt || at < *dueAt) dueAt = at;
    };
    for (const std::int64_t at : player.appearAt)
        if (at >= 0) due(at);
    for (const Controller& controller : player.controllers) {
        if (controller.createAt >= 0) due(controller.createAt);
        if (controller.gone || controller.timelineStart < 0) continue;
        const std::vector<sim::TimelinePoint>& timeline = timelineOf(player, controller);
        if (controller.next < timeline.size()) due(controller.timelineStart + timeline[controller.next].at);
        else if (player.driver) due(controller.lastReportAt + reportInterval);
    }
    if (!dueAt) return -1;
    const std::int64_t wait = *dueAt - vm::monotonicMilliseconds();
    return wait < 0 ? 0 : static_cast<int>(wait);
}

bool allGone(const Player& player) {
    if (player.controllers.empty()) return false;
    for (const Controller& controller : player.controllers)
        if (!controller.gone) return false;
    return true;
}

int play(Player& player) {
    // SIGTERM and SIGUSR1 are let through only while waiting, so that no request of them can
    // be missed.
    sigset_t blocked{};
    sigset_t waiting{};
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGUSR1);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    struct sigaction action{};
    action.sa_handler = onTerminate;
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = onPress;
    sigaction(SIGUSR1, &action, nullptr);

    while (stopRequested == 0) {
        if (!createDue(player)) return 1;
        checkReady(player);
        // A device not made, or destroyed, has the descriptor -1, which ppoll passes over.
        std::vector<pollfd> fds;
        for (const VirtualDevice& device : player.devices) fds.push_back({device.uhid->descriptor(), POLLIN, 0});
        const int wait = waitMilliseconds(player);
        timespec timeout{wait / 1000, (wait % 1000) * 1000000L};
        if (ppoll(fds.data(), fds.size(), wait < 0 ? nullptr : &timeout, &waiting) >= 0) {
            for (std::size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0 && !takeEvent(player, player.devices[i])) return 1;
        }
        takePressRequest(player);
        for (Controller& controller : player.controllers) playDue(player, controller);
        if (allGone(player)) return 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Player player;
    if (argc == 5 && std::string(argv[1]) == "--driver") {
        player.driver = true;
        --argc;
        ++argv;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: stepwright-vm-player [--driver] SCENARIO TRACE READY\n");
        return 64;
    }
    sim::ScenarioResult parsed = sim::loadScenario(argv[1]);
    if (!parsed.scenario) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 70;
    }
    player.scenario = std::move(*parsed.scenario);
    if (player.scenario.openFails) {
        // The kernel opens any hidraw node for root: a failing open has no device form.
        std::fprintf(stderr, "player: %s: open-fails cannot be played through the kernel\n", argv[1]);
        return 70;
    }
    if (!player.trace.open(argv[2])) {
        std::fprintf(stderr, "player: cannot write the trace %s\n", argv[2]);
        return 1;
    }
    player.readyPath = argv[3];
    setUp(player);
    return play(player);
}
