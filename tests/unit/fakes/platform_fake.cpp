// Recording fakes of the platform layer: a clock that only sleeps advance, a console that
// keeps what is printed, and a process end that shows the calls made before it.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fakes/fake_world.hpp"
#include "platform/platform.hpp"

namespace platform {

namespace {

void record(std::string call) { fake::world().calls.push_back(std::move(call)); }

}  // namespace

std::uint32_t clockMilliseconds() { return fake::world().clock; }

void sleepMilliseconds(std::uint32_t milliseconds) {
    record("sleep " + std::to_string(milliseconds));
    fake::world().clock += milliseconds;
}

void beginTimerResolution() { record("beginTimerResolution"); }
void endTimerResolution() { record("endTimerResolution"); }

void beginConsole() { record("beginConsole"); }

void consoleWrite(std::string_view text) { record("print " + std::string(text)); }

std::string consoleTextOf(std::string_view systemText) { return std::string(systemText); }

bool consoleReadCharacter() {
    record("consoleReadCharacter");
    return false;
}

// The calls reach the death test's parent through standard error.
void endProcess(int status) {
    record("endProcess " + std::to_string(status));
    const std::string text = fake::callsText();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::_Exit(status);
}

std::optional<std::string> consoleReadLine() {
    record("consoleReadLine");
    return std::nullopt;
}

void discardTypedInput() { record("discardTypedInput"); }

ConsoleAttachment consoleAttachment() { return {}; }

bool replaceFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

std::string_view controllerOpenHint() { return "open hint\n"; }

std::uintptr_t foregroundWindow() {
    fake::World& w = fake::world();
    if (!w.elevation || w.elevation->windows.empty()) return 0;
    const std::uintptr_t window = w.elevation->windows[std::min(w.nextWindow++, w.elevation->windows.size() - 1)];
    record("foregroundWindow " + std::to_string(window));
    return window;
}

Elevation windowElevation(std::uintptr_t window) {
    fake::World& w = fake::world();
    if (!w.elevation) return Elevation::unknown;
    record("windowElevation " + std::to_string(window));
    const auto found = w.elevation->windowElevation.find(window);
    return found == w.elevation->windowElevation.end() ? Elevation::unknown : found->second;
}

Elevation ownElevation() {
    fake::World& w = fake::world();
    if (!w.elevation) return Elevation::unknown;
    record("ownElevation");
    return w.elevation->own;
}

void watchOutsideRequests() { record("watchOutsideRequests"); }

OutsideRequest outsideRequest() { return fake::world().request; }

void suspendProcess() {
    record("suspendProcess");
    fake::world().request = OutsideRequest::none;
}

bool stopWatchingOutsideRequests() {
    record("stopWatchingOutsideRequests");
    return fake::world().request == OutsideRequest::end;
}

// As a signal would end the process: the calls reach the death test's parent as in endProcess.
void endAsRequested() {
    record("endAsRequested");
    const std::string text = fake::callsText();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::_Exit(130);
}

}  // namespace platform
