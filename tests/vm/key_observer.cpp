// Watches the program's virtual keyboard from the outside, as a game would: finds the evdev
// device of that name once it appears and writes each of its key events to the trace as
// "T evkey CODE VALUE", with T taken from the event's own CLOCK_MONOTONIC time stamp.
//
//   stepwright-vm-observer NAME TRACE
//
// Ends when the device goes away, or on SIGTERM.

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: stepwright-vm-observer NAME TRACE\n");
        return 64;
    }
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
        const ssize_t got = ::read(fd, events, sizeof events);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            std::fprintf(stderr, "observer: the keyboard went away (%s)\n", got < 0 ? std::strerror(errno) : "end");
            break;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(input_event); ++i)
            if (events[i].type == EV_KEY)
                trace.line(eventMilliseconds(events[i]),
                           "evkey " + std::to_string(events[i].code) + " " + std::to_string(events[i].value));
    }
    ::close(fd);
    return 0;
}
