// The virtual left Joy-Con of the real-kernel tests: makes the scenario's devices through
// uhid, plays the scenario's timeline to the left Joy-Con in real time and writes the output
// reports that it receives to the trace.
//
//   stepwright-vm-player SCENARIO TRACE READY
//
// READY is created once every device has its hidraw node, so that the program, which
// enumerates only once, finds them. Ends at the scenario's disconnect, or on SIGTERM.

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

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

volatile sig_atomic_t stopRequested = 0;

void onTerminate(int) { stopRequested = 1; }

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

struct Player {
    sim::Scenario scenario;
    std::vector<std::unique_ptr<vm::UhidDevice>> devices;
    vm::UhidDevice* joyCon = nullptr;  // the first left Joy-Con: the one the program opens
    vm::TraceFile trace;
    std::string readyPath;
    bool ready = false;
    int writes = 0;
    std::int64_t timelineStart = -1;
    std::size_t next = 0;  // the next point of the timeline
};

bool createDevices(Player& player) {
    for (const sim::ScenarioDevice& record : player.scenario.devices) {
        auto device = std::make_unique<vm::UhidDevice>();
        std::string error;
        if (!device->create(record, error)) {
            std::fprintf(stderr, "player: %s\n", error.c_str());
            return false;
        }
        if (player.joyCon == nullptr && record.vendorId == joyConVendor && record.productId == joyConLProduct)
            player.joyCon = device.get();
        player.devices.push_back(std::move(device));
    }
    return true;
}

void checkReady(Player& player) {
    if (player.ready || hidrawNodes() < player.devices.size()) return;
    player.ready = true;
    if (std::FILE* marker = std::fopen(player.readyPath.c_str(), "w")) std::fclose(marker);
}

// False once the device has gone away.
bool takeEvent(Player& player, vm::UhidDevice& device) {
    std::optional<vm::OutputReport> output;
    if (!device.readEvent(output)) return false;
    if (!output) return true;
    const std::int64_t now = vm::monotonicMilliseconds();
    player.trace.line(now, "write " + vm::lengthAndHex(output->bytes.data(), output->bytes.size()));
    if (&device == player.joyCon && ++player.writes == writesBeforeTimeline) player.timelineStart = now;
    return true;
}

// Plays every point that is due; false at the disconnect.
bool playDue(Player& player) {
    if (player.timelineStart < 0) return true;
    const std::vector<sim::TimelinePoint>& timeline = player.scenario.timeline;
    while (player.next < timeline.size() &&
           player.timelineStart + timeline[player.next].at <= vm::monotonicMilliseconds()) {
        const sim::TimelinePoint& point = timeline[player.next++];
        if (point.kind == sim::TimelineKind::disconnect) {
            player.trace.line("lost");
            player.joyCon->destroy();
            return false;
        }
        player.joyCon->sendInput(point.bytes);
    }
    return true;
}

// How long to wait for the kernel before something else is due, -1 for as long as it takes.
int waitMilliseconds(const Player& player) {
    if (!player.ready) return readyPollMilliseconds;
    const std::vector<sim::TimelinePoint>& timeline = player.scenario.timeline;
    if (player.timelineStart < 0 || player.next >= timeline.size()) return -1;
    const std::int64_t due = player.timelineStart + timeline[player.next].at - vm::monotonicMilliseconds();
    return due < 0 ? 0 : static_cast<int>(due);
}

int play(Player& player) {
    // SIGTERM is let through only while waiting, so that no request of it can be missed.
    sigset_t blocked{};
    sigset_t waiting{};
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    struct sigaction action{};
    action.sa_handler = onTerminate;
    sigaction(SIGTERM, &action, nullptr);

    std::vector<pollfd> fds;
    for (const auto& device : player.devices) fds.push_back({device->descriptor(), POLLIN, 0});
    while (stopRequested == 0) {
        checkReady(player);
        const int wait = waitMilliseconds(player);
        timespec timeout{wait / 1000, (wait % 1000) * 1000000L};
        if (ppoll(fds.data(), fds.size(), wait < 0 ? nullptr : &timeout, &waiting) < 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & POLLIN) != 0 && !takeEvent(player, *player.devices[i])) return 1;
        if (!playDue(player)) return 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: stepwright-vm-player SCENARIO TRACE READY\n");
        return 64;
    }
    Player player;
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
    if (!createDevices(player)) return 1;
    return play(player);
}
