#pragma once

// Runs a program as a process to its end, the way the whole-program tests need it on Linux and on
// Windows: in a working directory of its own, with standard input from a file or the null device,
// a time limit after which it is ended, and its output and exit status given back. Built on the
// core's ChildProcess (child_process.hpp); a process that cannot be started fails the test.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace testSupport {

// Every member has a default so that a designated initializer names only what a run needs.
struct ProcessRun {
    std::filesystem::path program{};
    std::vector<std::string> arguments{};
    std::filesystem::path workingDirectory{};  // the test's own when empty
    // "NAME=value" entries added to the test's own environment, less its STEPWRIGHT_SIM_
    // variables: a run of the simulated controller sees only the scenario and trace it is given.
    std::vector<std::string> environment{};
    std::chrono::milliseconds limit = std::chrono::seconds(60);
    // Where standard output and error are left as stdout.txt and stderr.txt, to be looked at after
    // a failure; when empty, a temporary directory of the run's own that goes with it.
    std::filesystem::path outputDirectory{};
    // Called with the process id once the process has started, before it is waited for: to signal
    // it while it runs.
    std::function<void(int id)> whileRunning{};
    std::filesystem::path input{};  // standard input from this file; from the null device when empty
    PlatformStart platform{};       // what only this OS gives a process, as ChildProcess takes it
};

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    int status = -1;  // as ChildProcess::status gives it
    std::string out;  // standard output
    std::string err;  // standard error
    std::string error;  // why it did not start or did not end

    bool ended() const { return started && !timedOut; }
};

ProcessResult runProcess(const ProcessRun& run);

}  // namespace testSupport
