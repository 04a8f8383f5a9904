// The platform layer on Windows: WINMM's clock and timer resolution, Sleep, and a console
// switched to code page 932 for the run.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.hpp"

namespace platform {

std::uint32_t clockMilliseconds() { return timeGetTime(); }

void sleepMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

void beginTimerResolution() { timeBeginPeriod(1); }
void endTimerResolution() { timeEndPeriod(1); }

namespace {

UINT savedOutputCodePage = 0;

void restoreConsole() {
    if (savedOutputCodePage != 0) SetConsoleOutputCP(savedOutputCodePage);
}

}  // namespace

void beginConsole() {
    savedOutputCodePage = GetConsoleOutputCP();
    if (savedOutputCodePage != 0 && SetConsoleOutputCP(932)) std::atexit(restoreConsole);
}

void consoleWrite(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string_view deviceAccessHint() { return {}; }

bool consoleReadCharacter() { return std::getchar() != EOF; }

void endProcess(int status) {
    std::fflush(stdout);
    std::exit(status);
}

}  // namespace platform
