// The platform layer on Linux: a monotonic millisecond clock, nanosleep, and a UTF-8 console.

#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "platform/platform.hpp"

namespace platform {

bool flushToDisk(std::FILE* file) { return fsync(fileno(file)) == 0; }

// rename replaces the target in one step on POSIX file systems.
bool replaceFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

std::uint32_t clockMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(milliseconds);  // wraps like timeGetTime
}

void sleepMilliseconds(std::uint32_t milliseconds) {
    timespec pause{static_cast<time_t>(milliseconds / 1000u), static_cast<long>(milliseconds % 1000u) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

// The kernel's timers already have sub-millisecond resolution.
void beginTimerResolution() {}
void endTimerResolution() {}

// A console write into a pipe whose reader has gone (`stepwright | less`, then q) fails with
// EPIPE instead of ending the process: the run goes on without its console output, and the
// key, the lamp and the log are seen to as at any other end.
void beginConsole() { signal(SIGPIPE, SIG_IGN); }

namespace {

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Shift_JIS (code page 932) to UTF-8; the text as it is when it cannot be converted.
std::string toUtf8(std::string_view text) {
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    std::string out(text.size() * 3 + 4, '\0');
    std::string in(text);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1)) return std::string(text);
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

void consoleWrite(std::string_view text) {
    if (isAscii(text)) {
        std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
        const std::string utf8 = toUtf8(text);
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    }
    std::fflush(stdout);
}

// Listed but not opened: no access yet, or a Joy-Con that the kernel's driver is still setting
// up or gave up on (its hidraw node then goes away).
std::string_view controllerOpenHint() {
    return "Install the Stepwright package or the udev rule packaging/linux/70-stepwright.rules, then reconnect "
           "the Joy-Con(L).\n"
           "If it is installed, pair the Joy-Con(L) again: its driver could not set it up.\n";
}

// The virtual keyboard's keys reach every program of the seat alike: no window to ask about.
std::optional<FileIdentity> fileIdentity(const char* path) {
    struct stat status {};
    if (stat(path, &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::uintptr_t foregroundWindow() { return 0; }

Elevation windowElevation(std::uintptr_t) { return Elevation::unknown; }

Elevation ownElevation() { return Elevation::unknown; }

// A terminal window belongs to the shell or the terminal program, never to this process alone.
ConsoleAttachment consoleAttachment() {
    return {false, isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1, false};
}

void endProcess(int status) {
    std::fflush(stdout);
    std::exit(status);
}

namespace {

constexpr int endSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written by the handlers, read by the driver's thread; lock-free, so safe in a handler.
std::atomic<int> endSignal{0};  // the first end signal that came; 0: none
std::atomic<bool> suspendAsked{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void recordEnd(int signal) {
    int none = 0;
    endSignal.compare_exchange_strong(none, signal);
}

void recordSuspend(int) { suspendAsked.store(true); }

// SA_RESTART: a sleep or a read that the signal interrupts goes on; the loop looks at the
// request within one poll step.
void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// The signals that were ignored when the process started (`nohup`, a script's background job
// with SIGINT ignored): they stay ignored, as the shell's conventions have it. Read once, at the
// first watchOutsideRequests, before any handler of the program's own is installed.
constexpr int watchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP};
bool dispositionsRead = false;
bool ignoredAtStart[std::size(watchedSignals)] = {};

bool wasIgnoredAtStart(int signal) {
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i)
        if (watchedSignals[i] == signal) return ignoredAtStart[i];
    return false;
}

void readStartDispositions() {
    if (dispositionsRead) return;
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i) {
        struct sigaction current {};
        sigaction(watchedSignals[i], nullptr, &current);
        ignoredAtStart[i] = current.sa_handler == SIG_IGN;
    }
    dispositionsRead = true;
}

// `handler` for a signal that the program may handle; one ignored at start is left as it is.
void handleUnlessIgnored(int signal, void (*handler)(int)) {
    if (!wasIgnoredAtStart(signal)) handle(signal, handler);
}

}  // namespace

void watchOutsideRequests() {
    readStartDispositions();
    for (int signal : endSignals) handleUnlessIgnored(signal, recordEnd);
    handleUnlessIgnored(SIGTSTP, recordSuspend);
}

OutsideRequest outsideRequest() {
    if (endSignal.load() != 0) return OutsideRequest::end;
    return suspendAsked.load() ? OutsideRequest::suspend : OutsideRequest::none;
}

// The default action of SIGTSTP stops the process; the handler is put back once it goes on.
void suspendProcess() {
    suspendAsked.store(false);
    std::fflush(stdout);
    handle(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    handle(SIGTSTP, recordSuspend);
}

bool stopWatchingOutsideRequests() {
    for (int signal : endSignals) handleUnlessIgnored(signal, SIG_DFL);
    handleUnlessIgnored(SIGTSTP, SIG_DFL);
    return endSignal.load() != 0;
}

void endAsRequested() {
    std::fflush(stdout);
    const int signal = endSignal.load();
    if (signal != 0) {
        handle(signal, SIG_DFL);
        raise(signal);
    }
    std::_Exit(128 + signal);  // not reached: the signal's default action ends the process
}

}  // namespace platform
