// ChildProcess on POSIX: fork and execve, the streams on files or /dev/null, waited for with
// wait4 in short polls.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/child_process.hpp"

extern char** environ;

namespace testSupport {

// `pid` is negative until a start succeeds. `ended` means the process has been waited for, after
// which its pid must not be signalled or waited for again.
struct ChildProcess::Running {
    pid_t pid = -1;
    bool ended = false;
    int status = -1;
    PlatformEnd end{};
};

namespace {

std::vector<std::string> childEnvironment(std::string_view withoutPrefix, const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    // Entries are "NAME=value", so a match at position 0 tests the start of the name: the prefix
    // "STEPWRIGHT_SIM_" drops "STEPWRIGHT_SIM_TRACE=x".
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (withoutPrefix.empty() || std::string_view(*entry).rfind(withoutPrefix, 0) != 0) env.emplace_back(*entry);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The pointers lead into the strings themselves, so the vector must outlive them unchanged. The
// closing null pointer is how execve finds the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& entry : strings) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Everything the child needs is made before the fork: after it, only system calls.
[[noreturn]] void execChild(const char* program, char* const* argv, char* const* envp, const char* cwd,
                            const char* out, const char* err, const char* input, const PlatformStart& platform) {
    if (platform.ownProcessGroup && setpgid(0, 0) != 0) _exit(127);
    // An ignored signal stays ignored across execve.
    for (int signal : platform.ignoredSignals)
        if (::signal(signal, SIG_IGN) == SIG_ERR) _exit(127);
    const int in = open(*input != '\0' ? input : "/dev/null", O_RDONLY);
    // A descriptor given by the caller takes the place of the output file, which is then not
    // opened at all.
    const int outFd =
        platform.outputDescriptor >= 0 ? platform.outputDescriptor : open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || outFd < 0 || errFd < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
        (*cwd != '\0' && chdir(cwd) != 0))
        _exit(127);
    execve(program, argv, envp);
    // Reached only when execve fails. _exit skips the exit handlers and the stdio buffers copied
    // from the parent, which would otherwise be written twice.
    _exit(127);
}

// Exit code 3 gives 3; a process ended by SIGKILL gives -9.
int statusOf(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -WTERMSIG(waitStatus); }

}  // namespace

ChildProcess::ChildProcess() : running_(std::make_unique<Running>()) {}

ChildProcess::~ChildProcess() { end(); }

bool ChildProcess::start(const ProcessStart& start) {
    output_ = start.output;
    errors_ = start.errors;
    const std::string program = start.program.string();
    std::vector<std::string> args{program};
    args.insert(args.end(), start.arguments.begin(), start.arguments.end());
    std::vector<std::string> env = childEnvironment(start.withoutPrefix, start.environment);
    const std::vector<char*> argv = pointersTo(args), envp = pointersTo(env);
    const std::string cwd = start.workingDirectory.string(), out = start.output.string(), err = start.errors.string(),
                      input = start.input.string();
    // A successful fork does not show that the program runs: a failure in the child appears later,
    // as exit status 127.
    const pid_t pid = fork();
    if (pid == 0)
        execChild(program.c_str(), argv.data(), envp.data(), cwd.c_str(), out.c_str(), err.c_str(), input.c_str(),
                  start.platform);
    if (pid < 0) {
        error_ = "cannot start " + program;
        return false;
    }
    // As the child does, so that the group exists whichever of the two comes first.
    if (start.platform.ownProcessGroup) setpgid(pid, pid);
    *running_ = Running{.pid = pid};
    return true;
}

bool ChildProcess::waitForExit(std::chrono::milliseconds within) {
    Running& child = *running_;
    if (child.pid < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!child.ended) {
        int waitStatus = 0;
        // With WNOHANG, wait4 returns 0 while the child still runs. Asking before looking at the
        // deadline gives a limit of 0 one real check.
        if (wait4(child.pid, &waitStatus, WNOHANG, &child.end.usage) == child.pid) {
            child.ended = true;
            child.status = statusOf(waitStatus);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return child.ended;
}

void ChildProcess::end() {
    Running& child = *running_;
    // Once waited for, the pid may belong to another process, so a second kill could hit a
    // stranger.
    if (child.pid < 0 || child.ended) return;
    kill(child.pid, SIGKILL);
    int waitStatus = 0;
    // This wait blocks until the child is gone and leaves no zombie. A child that ended by itself
    // before the signal still reports its own status.
    if (wait4(child.pid, &waitStatus, 0, &child.end.usage) == child.pid) child.status = statusOf(waitStatus);
    child.ended = true;
}

int ChildProcess::status() const { return running_->status; }

int ChildProcess::id() const { return static_cast<int>(running_->pid); }

const PlatformEnd& ChildProcess::platformEnd() const { return running_->end; }

}  // namespace testSupport
