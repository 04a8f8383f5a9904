/*
 * Starts a program with fork and execve, sends its output to two files in a temporary directory,
 * and polls until it ends or the time limit passes. Because the output goes to files and not
 * pipes, a program that writes a lot can't block while the parent only waits. The files are read
 * into the result before the directory is removed on return.
 */
#include "process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace replayTest {

// A stream that failed to open adds nothing to `text`, which is how a missing file gives an empty
// string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// Runs in the forked child and must not return, or a second copy of the test would carry on. It
// leaves with _exit, which doesn't flush stdio buffers copied from the parent.
[[noreturn]] void execChild(const std::string& program, const std::vector<std::string>& arguments,
                            const fs::path& cwd, const fs::path& out, const fs::path& err,
                            const std::vector<std::string>& environment) {
    // The output files are opened before chdir, so relative paths still start from the parent's
    // directory.
    const int in = open("/dev/null", O_RDONLY);
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || outFd < 0 || errFd < 0 || chdir(cwd.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::vector<std::string> env;
    // rfind from position 0 matches only a prefix. Variables the caller passes are added after
    // this filter, so they may start with STEPWRIGHT_SIM_.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string_view(*entry).rfind("STEPWRIGHT_SIM_", 0) != 0) env.emplace_back(*entry);
    env.insert(env.end(), environment.begin(), environment.end());
    // The pointers are taken once `env` is complete, because growing it could move the strings.
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& argument : args) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // After chdir, a relative program path starts from `cwd`; execve doesn't search PATH.
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const fs::path& workingDirectory, const std::vector<std::string>& environment,
                         std::chrono::seconds limit) {
    const TemporaryDirectory capture;
    const fs::path out = capture.path() / "out", err = capture.path() / "err";
    ProcessResult result;
    const pid_t pid = fork();
    if (pid == 0) execChild(program, arguments, workingDirectory, out, err, environment);
    if (pid < 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child is still running.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            // Collects the killed child, so no zombie is left and `status` holds the signal.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Exit status 3 gives 3; an end by SIGKILL gives -9.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "stepwright-replay-XXXXXX").string();
    // mkdtemp replaces the X's in place. If it fails, path_ stays empty and the destructor removes
    // nothing.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

void TemporaryDirectory::write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the caller goes on.
    std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string TemporaryDirectory::read(const std::string& name) const {
    return readFile(path_ / name);
}

std::vector<std::string> TemporaryDirectory::files() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order; sorting makes the names comparable with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace replayTest
