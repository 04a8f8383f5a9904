/*
 * Runs one program from start to end through ChildProcess and gathers what came of it. Its output
 * goes to two files, which are read back after the wait. A failed start fails the test here, while
 * a timeout is only reported in the result.
 */
#include "support/process.hpp"

#include <optional>

#include <gtest/gtest.h>

#include "support/temporary_directory.hpp"

namespace fs = std::filesystem;

namespace testSupport {

ProcessResult runProcess(const ProcessRun& run) {
    // Declared before the process so that it is destroyed after it: the child is ended before its
    // output directory goes.
    std::optional<TemporaryDirectory> capture;
    fs::path outputDirectory = run.outputDirectory;
    if (outputDirectory.empty()) outputDirectory = capture.emplace("stepwright-output").path();

    ProcessResult result;
    ChildProcess process;
    result.started = process.start({.program = run.program,
                                    .arguments = run.arguments,
                                    .workingDirectory = run.workingDirectory,
                                    .environment = run.environment,
                                    .input = run.input,
                                    .output = outputDirectory / "stdout.txt",
                                    .errors = outputDirectory / "stderr.txt",
                                    .platform = run.platform});
    if (!result.started) {
        result.error = process.error();
        ADD_FAILURE() << result.error;
        return result;
    }
    // The callback runs before the wait begins, so the time it takes does not count against the
    // limit.
    if (run.whileRunning) run.whileRunning(process.id());
    if (!process.waitForExit(run.limit)) {
        process.end();
        result.timedOut = true;
        result.error = "still running after " + std::to_string(run.limit.count()) + " ms";
    }
    result.status = process.status();
    result.out = process.output();
    result.err = process.errors();
    return result;
}

}  // namespace testSupport
