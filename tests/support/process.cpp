#include "support/process.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "support/spawn.hpp"
#include "support/temporary_directory.hpp"

namespace fs = std::filesystem;

namespace testSupport {

namespace {

// Waits for the child until the deadline, then kills it; gives back its wait status.
int awaitChild(pid_t pid, std::chrono::milliseconds limit, bool& timedOut) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status;
}

}  // namespace

ProcessResult runProcess(const ProcessRun& run) {
    std::optional<TemporaryDirectory> capture;
    fs::path outputDirectory = run.outputDirectory;
    if (outputDirectory.empty()) outputDirectory = capture.emplace("stepwright-output").path();
    const fs::path out = outputDirectory / "stdout.txt", err = outputDirectory / "stderr.txt";

    // A run of the simulated controller sees only the scenario and trace it is given.
    ProcessResult result;
    const bool ownGroup = static_cast<bool>(run.whileRunning);
    const pid_t pid = spawnProcess({.program = run.program,
                                    .arguments = run.arguments,
                                    .workingDirectory = run.workingDirectory,
                                    .withoutPrefix = "STEPWRIGHT_SIM_",
                                    .environment = run.environment,
                                    .output = out,
                                    .errors = err,
                                    .ownProcessGroup = ownGroup,
                                    .ignoredSignals = run.ignoredSignals,
                                    .outputDescriptor = run.outputDescriptor,
                                    .input = run.input});
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << run.program;
        return result;
    }
    if (ownGroup) run.whileRunning(static_cast<int>(pid));
    const int status = awaitChild(pid, run.limit, result.timedOut);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

}  // namespace testSupport
