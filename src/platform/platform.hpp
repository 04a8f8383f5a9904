#pragma once

// The only interface to what differs between operating systems; one implementation per OS,
// chosen at link time (windows.cpp, linux.cpp).

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Milliseconds from an arbitrary start, an unsigned 32-bit count that wraps (timeGetTime).
std::uint32_t clockMilliseconds();

void sleepMilliseconds(std::uint32_t milliseconds);

// 1 ms timer resolution between the two calls (timeBeginPeriod(1), timeEndPeriod(1)).
void beginTimerResolution();
void endTimerResolution();

// Prepares the console for the run: code page 932 on Windows, given back at process end.
void beginConsole();

// Prints console text given as Shift_JIS bytes and makes it visible at once; where the
// console does not take code page 932 (Linux) the text is shown as UTF-8.
void consoleWrite(std::string_view text);

// Reads one character from standard input; false at its end or on failure.
bool consoleReadCharacter();
// Reads one line from standard input, without its line end; none at the end of the input (or on
// a failure) before a line feed.
std::optional<std::string> consoleReadLine();

// How the process shares its console. A console that the program is the only process of was made
// for it (a double-click in Explorer) and closes with it; one that a shell shares stays open.
// Linux gives a program no console of its own.
struct ConsoleAttachment {
    bool onlyProcess = false;
    bool inputIsConsole = false;   // standard input is the console, not a file, pipe or NUL
    bool outputIsConsole = false;  // standard output is the console, not redirected
    // The console has no window (CREATE_NO_WINDOW): nobody can read it or type in it.
    bool windowless = false;
};

ConsoleAttachment consoleAttachment();

// What the C library has taken of the file, through to the disk; false when that failed.
bool flushToDisk(std::FILE* file);
// Puts the file `from` in the place of `to` in one step, replacing it: at every moment `to` is
// either the old file whole or the new one whole. False when it could not be done.
bool replaceFile(const char* from, const char* to);

// Ends the process with this status, after flushing what is still buffered.
[[noreturn]] void endProcess(int status);

// Requests from outside the program: to end the run (Ctrl+C, SIGTERM, SIGHUP, closing the
// console window) or to stop it for a while (Ctrl+Z). From watchOutsideRequests on, the handlers
// only record them; the driver looks at them between its poll steps and answers them.
enum class OutsideRequest { none, end, suspend };

void watchOutsideRequests();
// An end outranks a suspend; an end, once asked for, stays.
OutsideRequest outsideRequest();
// Stops the process as Ctrl+Z would have, and returns once it is continued (SIGCONT).
void suspendProcess();
// Gives the requests their default handling back; true when an end was asked for meanwhile.
bool stopWatchingOutsideRequests();
// Ends the process as the end request would have ended it, once the run has ended cleanly:
// on Linux by the same signal with its default action, on Windows with the status of Ctrl+C.
[[noreturn]] void endAsRequested();

// Whether a process runs elevated (as administrator), as far as the system tells.
enum class Elevation { notElevated, elevated, unknown };

// The window in the foreground of the desktop, as an opaque number; 0 when there is none, and
// always where the OS has no such notion to ask (Linux).
std::uintptr_t foregroundWindow();
// Of the process that owns `window`; unknown when that cannot be told: a window gone meanwhile, a
// process that cannot be opened or whose token cannot be read (a protected one).
Elevation windowElevation(std::uintptr_t window);
// Of this process; unknown where the OS has no such notion (Linux).
Elevation ownElevation();

// What to do when the controller is listed but cannot be opened: the access rule, and a
// controller that its OS driver could not set up. Empty where neither applies (Windows).
std::string_view controllerOpenHint();

// The file that a name reaches, whatever the name: through a symbolic link, by another hard link,
// or as "./x". The device and inode on Linux, the volume serial number and file index on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    bool operator==(const FileIdentity&) const = default;
};

// None when no file can be looked at by that name: none there, or one that cannot be reached.
std::optional<FileIdentity> fileIdentity(const char* path);

}  // namespace platform
