#pragma once

// Runs a program as a process, the way the whole-program tests need it: in a working directory of
// its own, with standard input from /dev/null, a time limit after which it is killed, and its
// output, exit status or signal given back.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testSupport {

// Every member has a default so that a designated initializer names only what a run needs.
struct ProcessRun {
    std::string program{};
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
    // it while it runs. The process then has a process group of its own, which a shell's job
    // would have: the default action of Ctrl+Z (SIGTSTP) is not discarded as for an orphaned group.
    std::function<void(int pid)> whileRunning{};
    std::vector<int> ignoredSignals{};  // as Spawn has them
    int outputDescriptor = -1;          // as Spawn has it: then `out` stays empty
    std::filesystem::path input{};      // as Spawn has it: standard input from this file
};

struct ProcessResult {
    int status = -1;  // exit status, or minus the signal that ended the process
    bool timedOut = false;
    std::string out;  // standard output
    std::string err;  // standard error
};

ProcessResult runProcess(const ProcessRun& run);

}  // namespace testSupport
