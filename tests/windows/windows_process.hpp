#pragma once

// The program's exes run as processes by the Windows tests: each in a fresh working directory,
// with no standard input, a time limit, and what it prints caught in files or on a console
// screen buffer.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wintest {

std::optional<std::string> readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// A fresh directory under the system's temporary directory, removed at the end: run/ is the
// program's working directory, the caught output lies beside it.
class WorkDirectory {
public:
    explicit WorkDirectory(std::string_view name);
    ~WorkDirectory();
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path run() const { return root_ / "run"; }
    std::filesystem::path inRun(std::string_view name) const { return run() / name; }
    // The names of the files that the program left in its working directory, sorted.
    std::vector<std::string> runFiles() const;

private:
    std::filesystem::path root_;
};

struct Launch {
    std::filesystem::path program;
    const WorkDirectory* directory = nullptr;
    // Set in the program's environment, which is the test's own without STEPWRIGHT_SIM_*.
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    // A console screen buffer for standard output and error; none: both caught in files.
    HANDLE console = nullptr;
    // Standard input (the console's input, a pipe); none: NUL, or these bytes from a file.
    HANDLE input = nullptr;
    std::optional<std::string> inputText;
    std::wstring arguments;  // after the program's name on its command line
    DWORD creationFlags = 0;
    // The standard handles are the new console's that creationFlags make (CREATE_NO_WINDOW,
    // CREATE_NEW_CONSOLE), not files, NUL or `console` and `input`: nothing is caught.
    bool newConsoleHandles = false;
    // The primary token to run the program under (CreateProcessAsUserW); none: the test's own.
    HANDLE token = nullptr;
};

// The program, run in the directory, with nothing else set.
inline Launch launchIn(const std::filesystem::path& program, const WorkDirectory& directory) {
    Launch launch;
    launch.program = program;
    launch.directory = &directory;
    return launch;
}

class Process {
public:
    Process() = default;
    ~Process();  // ends the process if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // False, with the reason in `error`, when the process could not be made.
    bool start(const Launch& launch);
    // True once the process has ended, within the time given.
    bool waitForExit(DWORD milliseconds);
    DWORD exitCode() const;
    DWORD id() const { return info_.dwProcessId; }
    std::string output() const;  // standard output, byte for byte
    std::string errors() const;
    const std::string& error() const { return error_; }

private:
    PROCESS_INFORMATION info_{};
    std::filesystem::path outputFile_;
    std::filesystem::path errorFile_;
    std::string error_;
};

struct Finished {
    bool ended = false;  // false: it did not start, or ran past the time limit and was ended
    DWORD exitCode = 0;
    std::string output;
    std::string errors;
    std::string error;
};

// Runs the program to its end, for at most `milliseconds`.
Finished runToEnd(const Launch& launch, DWORD milliseconds = 60000);

// The desktop's key state, as any program sees it.
bool keyIsDown(int virtualKey);

// The test runs under Wine rather than Windows.
bool runsUnderWine();

// A primary token of this user that is not elevated: the limited token linked to the test's own
// when the test runs elevated (as every process does under Wine). None when there is no such
// token; the reason then goes to `why`. The caller closes it.
HANDLE limitedToken(std::string& why);
// Key-ups of W, Up and Left Shift, so that a test starts from a desktop with none of them down.
void letStepKeysUp();

// The texts of a console screen buffer's rows up to the cursor, without trailing blanks.
std::vector<std::wstring> screenRows(HANDLE console);

}  // namespace wintest
