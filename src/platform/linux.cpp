// The platform layer on Linux: a monotonic millisecond clock, nanosleep, and a UTF-8 console.

#include <iconv.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.hpp"

namespace platform {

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

void beginConsole() {}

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

std::string_view deviceAccessHint() {
    return "Install the Stepwright package, or the udev rule packaging/linux/70-stepwright.rules and uinput "
           "as the README says, then plug the Joy-Con(L) in again.\n";
}

// Listed but not opened: no access yet, or a Joy-Con that the kernel's driver is still setting
// up or gave up on (its hidraw node then goes away).
std::string_view controllerOpenHint() {
    return "Install the Stepwright package or the udev rule packaging/linux/70-stepwright.rules, then reconnect "
           "the Joy-Con(L).\n"
           "If it is installed, pair the Joy-Con(L) again: its driver could not set it up.\n";
}

bool consoleReadCharacter() { return std::getchar() != EOF; }

// A terminal window belongs to the shell or the terminal program, never to this process alone.
ConsoleAttachment consoleAttachment() {
    return {false, isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1};
}

void endProcess(int status) {
    std::fflush(stdout);
    std::exit(status);
}

}  // namespace platform
