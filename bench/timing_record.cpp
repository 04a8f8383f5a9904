/*
 * Takes clock, CPU and memory figures from the system and appends formatted event lines to a file.
 * The file is opened at the first event and its descriptor kept, so the environment variable
 * counts only then. If it cannot be opened, later events are dropped as well.
 */
#include "timing_record.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

namespace {

int eventsFile() {
    // Initialised once, even when threads race to the first call, so O_TRUNC empties the file
    // before the first event and not between events.
    static const int file = [] {
        const char* path = std::getenv("STEPWRIGHT_BENCH_EVENTS");
        if (path == nullptr || *path == '\0') return -1;
        return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }();
    return file;
}

long statusField(const char* status, const char* name) {
    const char* at = std::strstr(status, name);
    // strtol skips the blanks after the name and stops at the unit: "VmRSS:   5120 kB" gives 5120.
    return at == nullptr ? -1 : std::strtol(at + std::strlen(name), nullptr, 10);
}

std::int64_t nanoseconds(const timeval& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(time.tv_usec) * 1'000;
}

}  // namespace

std::int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void recordEvent(const char* format, ...) {
    const int file = eventsFile();
    if (file < 0) return;
    char line[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (length < 0) return;
    // A cut line still ends in a newline: a length of 300 gives size 254, the newline goes to
    // index 254 and 255 bytes are written.
    std::size_t size = static_cast<std::size_t>(length) < sizeof line - 2 ? static_cast<std::size_t>(length) : sizeof line - 2;
    line[size++] = '\n';
    [[maybe_unused]] const ssize_t written = write(file, line, size);
}

ProcessUsage processUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {nanoseconds(usage.ru_utime) + nanoseconds(usage.ru_stime), usage.ru_nvcsw, usage.ru_nivcsw};
}

ResidentMemory residentMemory() {
    ResidentMemory memory;
    const int file = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (file < 0) return memory;
    char status[4096];
    const ssize_t got = read(file, status, sizeof status - 1);
    close(file);
    if (got <= 0) return memory;
    status[got] = '\0';
    memory.peakKib = statusField(status, "VmHWM:");
    memory.currentKib = statusField(status, "VmRSS:");
    return memory;
}

}  // namespace bench
