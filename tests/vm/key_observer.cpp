// Watches the program's virtual keyboard from the outside, as a game would: finds the evdev
// device of that name once it appears and writes each of its key events to the trace as
// "T evkey CODE VALUE", with T taken from the event's own CLOCK_MONOTONIC time stamp.
//
//   stepwright-vm-observer NAME TRACE [PIDFILE PLAN]
//
// With a PLAN such as "TSTP+300,CONT+500" it also signals the process whose id PIDFILE holds:
// SIGTSTP 300 ms after the first key-down, then SIGCONT 500 ms after that, each written to the
// trace as "T signal NAME" with the moment just before it was sent.
//
// Ends when the device goes away, or on SIGTERM.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "vm_trace.hpp"

namespace {

constexpr useconds_t searchPauseMicroseconds = 5000;

// The open event device with this name, or -1 when there is none yet.
int findDevice(const std::string& name) {
    DIR* dir = opendir("/dev/input");
    if (dir == nullptr) return -1;
    int found = -1;
    while (const dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
        const std::string path = std::string("/dev/input/") + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char deviceName[256] = {};
        if (ioctl(fd, EVIOCGNAME(sizeof deviceName - 1), deviceName) >= 0 && name == deviceName) {
            std::fprintf(stderr, "observer: %s is \"%s\"\n", path.c_str(), deviceName);
            found = fd;
            break;
        }
        ::close(fd);
    }
    closedir(dir);
    return found;
}

std::int64_t eventMilliseconds(const input_event& event) {
    return static_cast<std::int64_t>(event.input_event_sec) * 1000 + event.input_event_usec / 1000;
}

struct PlannedSignal {
    std::string name;
    int number = 0;
    std::int64_t after = 0;  // milliseconds after the first key-down, or after the signal before
};

int signalNumber(const std::string& name) {
    if (name == "TSTP") return SIGTSTP;
    if (name == "CONT") return SIGCONT;
    if (name == "INT") return SIGINT;
    if (name == "TERM") return SIGTERM;
    if (name == "HUP") return SIGHUP;
    return 0;
}

std::vector<PlannedSignal> parsePlan(const std::string& plan) {
    std::vector<PlannedSignal> signals;
    std::size_t at = 0;
    while (at < plan.size()) {
        std::size_t end = plan.find(',', at);
        if (end == std::string::npos) end = plan.size();
        const std::string item = plan.substr(at, end - at);
        const std::size_t plus = item.find('+');
        PlannedSignal planned;
        planned.name = item.substr(0, plus);
        planned.number = signalNumber(planned.name);
        planned.after = plus == std::string::npos ? 0 : std::stoll(item.substr(plus + 1));
        if (planned.number != 0) signals.push_back(planned);
        else std::fprintf(stderr, "observer: no signal %s\n", planned.name.c_str());
        at = end + 1;
    }
    return signals;
}

int readPid(const std::string& path) {
    std::ifstream file(path);
    int pid = 0;
    file >> pid;
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: stepwright-vm-observer NAME TRACE [PIDFILE PLAN]\n");
        return 64;
    }
    const std::string pidFile = argc == 5 ? argv[3] : "";
    const std::vector<PlannedSignal> plan = argc == 5 ? parsePlan(argv[4]) : std::vector<PlannedSignal>{};
    std::size_t nextSignal = 0;
    std::int64_t signalDue = -1;  // on the monotonic clock; -1 until the first key-down
    vm::TraceFile trace;
    if (!trace.open(argv[2])) {
        std::fprintf(stderr, "observer: cannot write the trace %s\n", argv[2]);
        return 1;
    }
    int fd = -1;
    while ((fd = findDevice(argv[1])) < 0) usleep(searchPauseMicroseconds);

    // The events' time stamps on the clock of the player's trace.
    int clock = CLOCK_MONOTONIC;
    if (ioctl(fd, EVIOCSCLOCKID, &clock) < 0) std::fprintf(stderr, "observer: no monotonic time stamps\n");

    input_event events[64];
    for (;;) {
        if (signalDue >= 0 && nextSignal < plan.size()) {
            const std::int64_t wait = signalDue - vm::monotonicMilliseconds();
            pollfd ready{fd, POLLIN, 0};
            if (wait > 0 && poll(&ready, 1, static_cast<int>(wait)) <= 0) continue;
            if (wait <= 0) {
                const PlannedSignal& planned = plan[nextSignal++];
                const int pid = readPid(pidFile);
                // Stamped before it is sent: the program may run before this one writes the line.
                const std::int64_t sentAt = vm::monotonicMilliseconds();
                if (pid <= 0 || kill(pid, planned.number) != 0)
                    std::fprintf(stderr, "observer: cannot send SIG%s to %d\n", planned.name.c_str(), pid);
                trace.line(sentAt, "signal " + planned.name);
                if (nextSignal < plan.size()) signalDue = vm::monotonicMilliseconds() + plan[nextSignal].after;
                continue;
            }
        }
        const ssize_t got = ::read(fd, events, sizeof events);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            std::fprintf(stderr, "observer: the keyboard went away (%s)\n", got < 0 ? std::strerror(errno) : "end");
            break;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(input_event); ++i) {
            if (events[i].type != EV_KEY) continue;
            trace.line(eventMilliseconds(events[i]),
                       "evkey " + std::to_string(events[i].code) + " " + std::to_string(events[i].value));
            if (events[i].value == 1 && signalDue < 0 && !plan.empty())
                signalDue = eventMilliseconds(events[i]) + plan[0].after;
        }
    }
    ::close(fd);
    return 0;
}
