#pragma once

// A program started as a child process with its standard streams on files, waited for with a time
// limit, its exit status and what it printed given back: what the tests on Linux and on Windows and
// the benchmarks share. Free of GoogleTest. One implementation per OS, picked by CMake
// (child_process_posix.cpp, child_process_windows.cpp); what only one OS gives a process or gets
// back from it is in its PlatformStart and PlatformEnd (posix/ and win32/platform_process.hpp).

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform_process.hpp"  // posix/ or win32/
#include "support/files.hpp"

namespace testSupport {

// Every member has a default so that a designated initializer names only what a start needs.
struct ProcessStart {
    std::filesystem::path program{};
    std::vector<std::string> arguments{};      // after the program's name, one argument each
    std::filesystem::path workingDirectory{};  // the caller's own when empty
    // "NAME=value" entries added to the caller's environment, less its variables whose names start
    // with `withoutPrefix` (none when it is empty): a run of the simulated controller sees only the
    // scenario and trace it is given.
    std::vector<std::string> environment{};
    std::string_view withoutPrefix = "STEPWRIGHT_SIM_";
    std::filesystem::path input{};   // standard input from this file; from the null device when empty
    std::filesystem::path output{};  // standard output, created or truncated
    std::filesystem::path errors{};  // standard error, created or truncated
    PlatformStart platform{};
};

class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();  // ends the process if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False, with the reason in error(), when the process could not be made. On POSIX a child that
    // cannot be set up or cannot run the program exits with 127.
    bool start(const ProcessStart& start);
    // True once the process has ended, within the time given (0: as it is now).
    bool waitForExit(std::chrono::milliseconds within);
    // Ends the process at once if it still runs (SIGKILL, TerminateProcess), and waits for it.
    void end();
    // Once ended: the exit status, or minus the signal that ended it (POSIX); the exit code
    // (Windows). -1 before.
    int status() const;
    int id() const;              // the process id once started
    std::string output() const { return readFile(output_); }  // the standard output file, byte for byte
    std::string errors() const { return readFile(errors_); }
    const std::string& error() const { return error_; }
    const PlatformEnd& platformEnd() const;  // what only this OS gives back, once ended

private:
    struct Running;  // the OS's own handles
    std::unique_ptr<Running> running_;
    std::filesystem::path output_;
    std::filesystem::path errors_;
    std::string error_;
};

}  // namespace testSupport
