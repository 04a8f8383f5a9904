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

#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/platform.hpp"
#include "platform/text_file.hpp"

namespace platform {

std::uint32_t clockMilliseconds() { return timeGetTime(); }

void sleepMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

bool flushToDisk(std::FILE* file) { return _commit(_fileno(file)) == 0; }

// The C library's rename will not replace an existing file on Windows.
bool replaceFile(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void beginTimerResolution() { timeBeginPeriod(1); }
void endTimerResolution() { timeEndPeriod(1); }

namespace {

// The console's own output code page, given back when the process ends; 0 without a console.
// Written once, before the control handler that reads it is installed.
UINT savedOutputCodePage = 0;

void restoreConsole() {
    if (savedOutputCodePage != 0) SetConsoleOutputCP(savedOutputCodePage);
}

// Ctrl+C and Ctrl+Break end the process without running exit handlers, and the console
// stays with the shell that started the program: it gets its code page back here too.
BOOL WINAPI restoreOnConsoleEnd(DWORD) {
    restoreConsole();
    return FALSE;  // the next handler, the system's own, ends the process
}

// The handle is the console itself, not a file, a pipe or NUL.
bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != FALSE;
}

}  // namespace

void beginConsole() {
    savedOutputCodePage = GetConsoleOutputCP();
    if (savedOutputCodePage == 0 || !SetConsoleOutputCP(932)) {
        savedOutputCodePage = 0;
        return;
    }
    std::atexit(restoreConsole);
    SetConsoleCtrlHandler(restoreOnConsoleEnd, TRUE);
}

// On a console the bytes go to the console as they are, which shows them in its output code
// page (932): the C library's text mode would convert them by its own locale on the way, and
// some runtimes do. Line feeds become CR LF as in text mode. Redirected to a file or a pipe,
// the text goes through the C library's text mode, so that it reads as a Windows text file
// with CR LF line ends, like the program's own files.
void consoleWrite(std::string_view text) {
    std::fflush(stdout);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!isConsole(output)) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return;
    }
    const std::vector<std::uint8_t> bytes = toDiskLineEnds(text);
    std::size_t written = 0;
    while (written < bytes.size()) {
        DWORD done = 0;
        const DWORD chunk = static_cast<DWORD>(bytes.size() - written);
        if (!WriteFile(output, bytes.data() + written, chunk, &done, nullptr) || done == 0) return;
        written += done;
    }
}

std::string_view controllerOpenHint() { return {}; }

// Opened for no access at all, to read the file's information only, also while another process
// writes it; FILE_FLAG_BACKUP_SEMANTICS opens a folder too. A symbolic link is followed.
std::optional<FileIdentity> fileIdentity(const char* path) {
    const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool told = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!told) return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

namespace {

// TokenElevation of a process's token; unknown when the token cannot be opened or read.
Elevation tokenElevation(HANDLE process) {
    HANDLE token = nullptr;
    if (OpenProcessToken(process, TOKEN_QUERY, &token) == FALSE) return Elevation::unknown;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const BOOL read = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    if (read == FALSE) return Elevation::unknown;
    return elevation.TokenIsElevated != 0 ? Elevation::elevated : Elevation::notElevated;
}

}  // namespace

std::uintptr_t foregroundWindow() { return reinterpret_cast<std::uintptr_t>(GetForegroundWindow()); }

// A process of the same account opens with PROCESS_QUERY_LIMITED_INFORMATION and its token with
// TOKEN_QUERY, elevated or not; one of another account (a service's window, a protected process)
// does not, and is not told.
Elevation windowElevation(std::uintptr_t window) {
    DWORD processId = 0;
    if (GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &processId) == 0 || processId == 0)
        return Elevation::unknown;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return Elevation::unknown;
    const Elevation elevation = tokenElevation(process);
    CloseHandle(process);
    return elevation;
}

Elevation ownElevation() { return tokenElevation(GetCurrentProcess()); }

ConsoleAttachment consoleAttachment() {
    // Room for two: a second process (the shell) is all it takes to know the console is shared.
    DWORD processes[2] = {};
    const DWORD count = GetConsoleProcessList(processes, 2);
    // A console made with CREATE_NO_WINDOW (a scheduler, a launcher) has no window at all.
    return {count == 1, isConsole(GetStdHandle(STD_INPUT_HANDLE)), isConsole(GetStdHandle(STD_OUTPUT_HANDLE)),
            count >= 1 && GetConsoleWindow() == nullptr};
}

void endProcess(int status) {
    std::fflush(stdout);
    std::exit(status);
}

namespace {

// The console handler runs on a thread of the system's; these two meet the driver's thread.
std::atomic<bool> watching{false};
std::atomic<bool> endAsked{false};

// How long the console handler gives the run to end cleanly before the system ends the
// process: well inside the five seconds that Windows grants when the console window closes.
constexpr DWORD cleanEndBoundMilliseconds = 2000;
constexpr DWORD cleanEndPollMilliseconds = 10;

// The driver's thread sees the request within one poll step and ends the process in
// endAsRequested while this waits; when it is not watching, or does not get there in time, the
// system's handler ends the process.
void awaitCleanEnd() {
    endAsked.store(true);
    for (DWORD waited = 0; watching.load() && waited < cleanEndBoundMilliseconds; waited += cleanEndPollMilliseconds)
        Sleep(cleanEndPollMilliseconds);
}

// Ctrl+C, Ctrl+Break and closing the console, from watchOutsideRequests on: the end is recorded
// and the run given its time to end cleanly. The keyboard's handler, installed later, runs
// before this one and lets the keys up at once. Windows delivers logoff and shutdown only to
// consoles that do not load USER32, so those two are here for completeness.
BOOL WINAPI requestEndOnConsoleEnd(DWORD controlType) {
    switch (controlType) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: awaitCleanEnd(); break;
        default: break;
    }
    return FALSE;  // the next handler, and last the system's own, ends the process
}

}  // namespace

void watchOutsideRequests() {
    static bool handlerInstalled = false;
    if (!handlerInstalled) handlerInstalled = SetConsoleCtrlHandler(requestEndOnConsoleEnd, TRUE) != FALSE;
    watching.store(true);
}

OutsideRequest outsideRequest() { return endAsked.load() ? OutsideRequest::end : OutsideRequest::none; }

// Windows has no Ctrl+Z for console programs: nothing asks for it.
void suspendProcess() {}

bool stopWatchingOutsideRequests() {
    watching.store(false);
    return endAsked.load();
}

// Ctrl+C's own status, as the system's handler would have given it.
void endAsRequested() {
    std::fflush(stdout);
    restoreConsole();
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace platform
