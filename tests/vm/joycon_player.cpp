// The virtual left Joy-Con of the real-kernel tests: makes the scenario's devices through
// uhid, answers every subcommand as a left Joy-Con does, plays the scenario's timeline to the
// left Joy-Con in real time and writes the output reports that it receives to the trace.
//
//   stepwright-vm-player [--driver] SCENARIO TRACE READY
//
// READY is created once every device has its hidraw node, so that the program, which
// enumerates only once, finds them; with --driver (the kernel's Joy-Con driver is loaded)
// only once the driver has also made each left Joy-Con's motion sensor device, the last step
// of its set-up. Output reports that come before READY are the kernel's own and go to the
// trace as "driver" lines; those after it as "write" lines. With --driver, once the timeline
// has run out, the left Joy-Con goes on as a real one at rest: a standard report every 15 ms
// (the driver counts a longer gap as lost reports and warns); SIGUSR1 then holds L through a
// few of them ("press" in the trace). Without it nothing comes after the timeline, as the
// scenario format says. With `appear`, READY is created at once and the devices come that much
// later. At a disconnect the left Joy-Con is destroyed; with a `reappear` after it, it is made
// again (a new hidraw node, "created" in the trace) and its next timeline played. Ends at a
// disconnect that nothing follows, or on SIGTERM. With --driver, each standard report whose
// battery byte (byte 2) differs from the one before is followed in the trace by what the
// driver's power supply devices show once the kernel has taken the report in ("battery").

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

constexpr std::uint16_t joyConVendor = 0x057e;
constexpr std::uint16_t joyConLProduct = 0x2006;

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
    std::unique_ptr<vm::UhidDevice> uhid;
    std::optional<vm::JoyConProtocol> joyCon;  // the protocol of a left Joy-Con, spoken by it alone
};

struct Player {
    sim::Scenario scenario;
    std::vector<VirtualDevice> devices;
    VirtualDevice* joyCon = nullptr;  // the first left Joy-Con: the one the program opens
    const sim::ScenarioDevice* joyConRecord = nullptr;
    std::size_t joyCons = 0;
    bool driver = false;
    vm::TraceFile trace;
    std::string readyPath;
    bool ready = false;
    std::int64_t createAt = -1;  // when the devices, or the Joy-Con again, are to be made
    std::size_t connection = 0;  // 0: the first timeline; n: that of the n-th reappearance
    int writes = 0;              // of this connection
    std::int64_t timelineStart = -1;
    std::size_t next = 0;  // the next point of the connection's timeline
    std::int64_t lastReportAt = -1;
    int pressLeft = 0;  // standard reports still to send with L held
    int lastBattery = -1;  // byte 2 of the last standard report sent to the left Joy-Con; -1: none
};

bool createDevices(Player& player) {
    for (const sim::ScenarioDevice& record : player.scenario.devices) {
        VirtualDevice device{std::make_unique<vm::UhidDevice>(), std::nullopt};
        std::string error;
        if (!device.uhid->create(record, error)) {
            std::fprintf(stderr, "player: %s\n", error.c_str());
            return false;
        }
        if (record.vendorId == joyConVendor && record.productId == joyConLProduct) {
            device.joyCon.emplace(vm::macFromSerial(record.serial));
            ++player.joyCons;
        }
        player.devices.push_back(std::move(device));
    }
    for (std::size_t i = 0; i < player.devices.size(); ++i) {
        if (!player.devices[i].joyCon || player.joyCon != nullptr) continue;
        player.joyCon = &player.devices[i];
        player.joyConRecord = &player.scenario.devices[i];
    }
    return true;
}

const std::vector<sim::TimelinePoint>& timelineOf(const Player& player) {
    return player.connection == 0 ? player.scenario.timelines[0].points
                                  : player.scenario.timelines[0].reappearances[player.connection - 1].timeline;
}

void markReady(Player& player) {
    player.ready = true;
    if (std::FILE* marker = std::fopen(player.readyPath.c_str(), "w")) std::fclose(marker);
}

void checkReady(Player& player) {
    if (player.ready || hidrawNodes() < player.devices.size()) return;
    if (player.driver && motionSensorDevices() < player.joyCons) return;
    markReady(player);
}

// Makes what is due: the late devices, or the Joy-Con back after its disconnect, as new. False
// when it cannot be made.
bool createDue(Player& player) {
    if (player.createAt < 0 || vm::monotonicMilliseconds() < player.createAt) return true;
    player.createAt = -1;
    if (player.devices.empty()) {
        if (!createDevices(player)) return false;
        player.trace.line("created");
        return true;
    }
    std::string error;
    if (!player.joyCon->uhid->create(*player.joyConRecord, error)) {
        std::fprintf(stderr, "player: %s\n", error.c_str());
        return false;
    }
    player.joyCon->joyCon.emplace(vm::macFromSerial(player.joyConRecord->serial));
    player.trace.line("created");
    return true;
}

void sendInput(Player& player, VirtualDevice& device, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return;
    if (device.joyCon) device.joyCon->sent(bytes);
    device.uhid->sendInput(bytes);
    if (&device != player.joyCon || bytes[0] != standardReportId) return;
    player.lastReportAt = vm::monotonicMilliseconds();
    // The kernel has handled the report when the write returns: its power supply shows it now.
    if (!player.driver || bytes.size() < 3 || bytes[2] == player.lastBattery) return;
    player.lastBattery = bytes[2];
    char battery[8] = {};
    std::snprintf(battery, sizeof battery, "0x%02x", bytes[2]);
    player.trace.line(std::string("battery ") + battery + powerSupplies());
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
    player.trace.line(now, kind + vm::lengthAndHex(output->bytes.data(), output->bytes.size()));
    if (device.joyCon) {
        if (std::optional<std::vector<std::uint8_t>> reply = device.joyCon->answer(output->bytes))
            sendInput(player, device, *reply);
    }
    if (&device == player.joyCon && player.ready && ++player.writes == writesBeforeTimeline)
        player.timelineStart = now;
    return true;
}

bool timelineDone(const Player& player) {
    return player.timelineStart >= 0 && player.next >= timelineOf(player).size();
}

// Plays every point that is due, and once the timeline has run out the reports that a
// controller sends by itself; false at a disconnect that no reappearance follows.
bool playDue(Player& player) {
    if (player.timelineStart < 0) return true;
    const std::vector<sim::TimelinePoint>& timeline = timelineOf(player);
    while (player.next < timeline.size() &&
           player.timelineStart + timeline[player.next].at <= vm::monotonicMilliseconds()) {
        const sim::TimelinePoint& point = timeline[player.next++];
        if (point.kind == sim::TimelineKind::disconnect) {
            player.trace.line("lost");
            player.joyCon->uhid->destroy();
            if (player.connection >= player.scenario.timelines[0].reappearances.size()) return false;
            player.createAt = vm::monotonicMilliseconds() + player.scenario.timelines[0].reappearances[player.connection].after;
            ++player.connection;
            player.writes = 0;
            player.timelineStart = -1;
            player.next = 0;
            player.lastReportAt = -1;
            player.lastBattery = -1;
            return true;
        }
        sendInput(player, *player.joyCon, fullSize(point.bytes));
    }
    if (!player.driver || !timelineDone(player)) return true;
    if (pressRequested != 0) {
        pressRequested = 0;
        player.pressLeft = pressReports;
    }
    if (player.lastReportAt >= 0 && vm::monotonicMilliseconds() < player.lastReportAt + reportInterval) return true;
    if (player.pressLeft == pressReports) player.trace.line("press");
    const std::uint8_t buttons = player.pressLeft > 0 ? vm::buttonL : 0;
    if (player.pressLeft > 0) --player.pressLeft;
    sendInput(player, *player.joyCon, player.joyCon->joyCon->restReport(buttons));
    return true;
}

// How long to wait for the kernel before something else is due, -1 for as long as it takes.
int waitMilliseconds(const Player& player) {
    if (!player.ready) return readyPollMilliseconds;
    if (player.createAt >= 0) {
        const std::int64_t due = player.createAt - vm::monotonicMilliseconds();
        return due < 0 ? 0 : static_cast<int>(due);
    }
    if (player.timelineStart < 0 || (!player.driver && timelineDone(player))) return -1;
    const std::vector<sim::TimelinePoint>& timeline = timelineOf(player);
    const std::int64_t dueAt = player.next < timeline.size() ? player.timelineStart + timeline[player.next].at
                                                             : player.lastReportAt + reportInterval;
    const std::int64_t due = dueAt - vm::monotonicMilliseconds();
    return due < 0 ? 0 : static_cast<int>(due);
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
        // A destroyed device's descriptor is -1, which ppoll passes over.
        std::vector<pollfd> fds;
        for (const VirtualDevice& device : player.devices) fds.push_back({device.uhid->descriptor(), POLLIN, 0});
        const int wait = waitMilliseconds(player);
        timespec timeout{wait / 1000, (wait % 1000) * 1000000L};
        if (ppoll(fds.data(), fds.size(), wait < 0 ? nullptr : &timeout, &waiting) >= 0) {
            for (std::size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0 && !takeEvent(player, player.devices[i])) return 1;
        }
        if (!playDue(player)) return 0;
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
    if (player.scenario.timelines[0].appearAfter > 0) {
        // The program starts now and finds nothing; the devices come later.
        player.createAt = vm::monotonicMilliseconds() + player.scenario.timelines[0].appearAfter;
        markReady(player);
    } else if (!createDevices(player)) {
        return 1;
    }
    return play(player);
}
