#include "run_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "settings/settings_file.hpp"
#include "timing_record.hpp"

extern char** environ;

namespace bench {

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string settingsText(const Settings& s) {
    return "upArrowMode = " + std::to_string(s.upArrowMode) + "\nprsKeyTime = " + std::to_string(s.prsKeyTime) +
           "\nlegUpThreshold = " + std::to_string(s.legUpThreshold) + "\ndebugDisplay = " +
           std::to_string(s.debugDisplay) + "\ndebugLog = " + std::to_string(s.debugLog) + "\n";
}

const char* patternName(WalkPattern pattern) {
    switch (pattern) {
        case WalkPattern::strides: return "strides";
        case WalkPattern::lifts: return "lifts";
        case WalkPattern::none: return "none";
    }
    return "none";
}

// The runner's own environment, with the timing controller's settings in place of any it had.
std::vector<std::string> childEnvironment(const RunPlan& plan, const std::filesystem::path& events) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "STEPWRIGHT_", 11) != 0) environment.emplace_back(*entry);
    environment.push_back(std::string("STEPWRIGHT_BENCH_PATTERN=") + patternName(plan.walk.pattern));
    environment.push_back("STEPWRIGHT_BENCH_REPORTS=" + std::to_string(plan.walk.walkReports));
    environment.push_back("STEPWRIGHT_BENCH_INTERVAL=" + std::to_string(plan.intervalMs));
    environment.push_back("STEPWRIGHT_BENCH_EVENTS=" + events.string());
    return environment;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

[[noreturn]] void execInChild(const std::filesystem::path& work, char* const argv[], char* const envp[]) {
    if (chdir(work.c_str()) != 0) _exit(126);
    const int input = open("/dev/null", O_RDONLY);
    const int output = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errors = open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || output < 0 || errors < 0) _exit(126);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    execve(argv[0], argv, envp);
    _exit(127);
}

long residentKib(pid_t pid) {
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

// What the walk should take, and then some, before a run counts as hung.
std::chrono::nanoseconds timeLimit(const RunPlan& plan) {
    const auto walk = std::chrono::milliseconds(reportCount(plan.walk) * plan.intervalMs + reportCount(plan.walk) * 3);
    return walk * 2 + std::chrono::seconds(30);
}

std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace

RunRecord runProgram(const std::string& program, const RunPlan& plan) {
    RunRecord record;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/stepwright-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        record.failure = "cannot make a working directory from " + pattern;
        return record;
    }
    const std::filesystem::path work = pattern;
    std::ofstream(work / settingsFileName, std::ios::binary) << settingsText(plan.settings);

    std::string programPath = std::filesystem::absolute(program).string();
    std::vector<char*> argv{programPath.data(), nullptr};
    std::vector<std::string> environment = childEnvironment(plan, work / "events.txt");
    std::vector<char*> envp = pointers(environment);

    record.spawnNs = monotonicNanoseconds();
    const pid_t pid = fork();
    if (pid == 0) execInChild(work, argv.data(), envp.data());
    if (pid < 0) {
        record.failure = "cannot start " + programPath;
        return record;
    }

    const std::int64_t limitNs = record.spawnNs + timeLimit(plan).count();
    std::int64_t nextSampleNs = record.spawnNs + std::chrono::nanoseconds(plan.rssEvery).count();
    int status = 0;
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &record.usage);
        const std::int64_t now = monotonicNanoseconds();
        if (done == pid) {
            record.reapedNs = now;
            break;
        }
        if (now > limitNs) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &record.usage);
            record.failure = "timed out";
            break;
        }
        if (plan.rssEvery.count() > 0 && now >= nextSampleNs) {
            const long kib = residentKib(pid);
            if (kib >= 0) record.rss.push_back({now, kib});
            nextSampleNs += std::chrono::nanoseconds(plan.rssEvery).count();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    record.events = parseProgramEvents(readFile(work / "events.txt"));
    if (record.failure.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        record.failure = describeStatus(status) + ": " + readFile(work / "errors.txt") + readFile(work / "console.txt");
    if (record.failure.empty() && record.events.exit.ns < 0) record.failure = "the run wrote no exit event";
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return record;
}

}  // namespace bench
