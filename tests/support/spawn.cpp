/*
 * Starts a program with fork and execve. The parent prepares the arguments, environment and paths
 * as plain pointers; the child sets up its process group, signals, standard streams and directory,
 * then becomes the program. The caller gets the pid and has to wait for the process itself.
 */
#include "support/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

extern char** environ;

namespace testSupport {

namespace {

std::vector<std::string> childEnvironment(std::string_view withoutPrefix, const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    // rfind from position 0 can match only at the start, so a prefix found further inside an entry
    // does not drop it.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (withoutPrefix.empty() || std::string_view(*entry).rfind(withoutPrefix, 0) != 0) env.emplace_back(*entry);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The pointers lead into the strings, so the vector must outlive them and stay unchanged. The
// closing nullptr is what execve takes as the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& entry : strings) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Everything the child needs is made before the fork: after it, only system calls.
[[noreturn]] void execChild(const char* program, char* const* argv, char* const* envp, const char* cwd,
                            const char* out, const char* err, const char* input, const Spawn& spawn) {
    if (spawn.ownProcessGroup && setpgid(0, 0) != 0) _exit(127);
    // An ignored signal stays ignored across execve.
    for (int signal : spawn.ignoredSignals)
        if (::signal(signal, SIG_IGN) == SIG_ERR) _exit(127);
    const int in = open(*input != '\0' ? input : "/dev/null", O_RDONLY);
    const int outFd = spawn.outputDescriptor >= 0 ? spawn.outputDescriptor : open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The files are opened before chdir, so relative paths to them are resolved in the parent's
    // directory. A failed step ends the child with status 127.
    if (in < 0 || outFd < 0 || errFd < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
        (*cwd != '\0' && chdir(cwd) != 0))
        _exit(127);
    execve(program, argv, envp);
    // Reached only when execve fails; _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
}

}  // namespace

pid_t spawnProcess(const Spawn& spawn) {
    std::vector<std::string> args{spawn.program};
    args.insert(args.end(), spawn.arguments.begin(), spawn.arguments.end());
    std::vector<std::string> env = childEnvironment(spawn.withoutPrefix, spawn.environment);
    const std::vector<char*> argv = pointersTo(args), envp = pointersTo(env);
    const std::string cwd = spawn.workingDirectory.string(), out = spawn.output.string(), err = spawn.errors.string(),
                      input = spawn.input.string();
    const pid_t pid = fork();
    if (pid == 0)
        execChild(spawn.program.c_str(), argv.data(), envp.data(), cwd.c_str(), out.c_str(), err.c_str(), input.c_str(), spawn);
    // As the child does, so that the group exists whichever of the two comes first.
    if (pid > 0 && spawn.ownProcessGroup) setpgid(pid, pid);
    // A failed fork is passed on as -1.
    return pid;
}

}  // namespace testSupport
