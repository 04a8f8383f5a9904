#include "support/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "support/temporary_directory.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace testSupport {

namespace {

// The test's environment without the simulation's variables, then the ones of this run.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string_view(*entry).rfind("STEPWRIGHT_SIM_", 0) != 0) env.emplace_back(*entry);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& entry : strings) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Everything the child needs is made before the fork: after it, only system calls.
[[noreturn]] void execChild(const char* program, char* const* argv, char* const* envp, const fs::path& cwd,
                            const fs::path& out, const fs::path& err) {
    const int in = open("/dev/null", O_RDONLY);
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || outFd < 0 || errFd < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
        (!cwd.empty() && chdir(cwd.c_str()) != 0))
        _exit(127);
    execve(program, argv, envp);
    _exit(127);
}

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

    std::vector<std::string> args{run.program};
    args.insert(args.end(), run.arguments.begin(), run.arguments.end());
    std::vector<std::string> env = childEnvironment(run.environment);
    const std::vector<char*> argv = pointersTo(args), envp = pointersTo(env);

    ProcessResult result;
    const pid_t pid = fork();
    if (pid == 0) execChild(run.program.c_str(), argv.data(), envp.data(), run.workingDirectory, out, err);
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << run.program;
        return result;
    }
    const int status = awaitChild(pid, run.limit, result.timedOut);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

}  // namespace testSupport
