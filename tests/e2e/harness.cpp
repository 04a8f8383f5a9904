#include "harness.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "texts.hpp"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path, bool* exists = nullptr) {
    std::ifstream file(path, std::ios::binary);
    if (exists != nullptr) *exists = static_cast<bool>(file);
    std::ostringstream content;
    if (file) content << file.rdbuf();
    return content.str();
}

Trace parseTrace(const fs::path& path) {
    Trace trace;
    const std::string text = slurp(path, &trace.exists);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        TraceLine parsed;
        words >> parsed.t >> parsed.kind;
        for (std::string word; words >> word;) parsed.fields.push_back(word);
        const std::size_t space = line.find(' ');
        parsed.text = space == std::string::npos ? std::string() : line.substr(space + 1);
        trace.lines.push_back(std::move(parsed));
    }
    return trace;
}

// The test's environment without the simulation's variables, then the ones of this run.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string_view(*entry).rfind("STEPWRIGHT_SIM_", 0) != 0) env.emplace_back(*entry);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

[[noreturn]] void execChild(const std::string& exe, const fs::path& cwd, const fs::path& out, const fs::path& err,
                            std::vector<std::string>& env) {
    const int in = open("/dev/null", O_RDONLY);
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || outFd < 0 || errFd < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
        chdir(cwd.c_str()) != 0)
        _exit(127);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
}

}  // namespace

std::string TraceLine::named(std::string_view name) const {
    const std::string prefix = std::string(name) + "=";
    for (const std::string& field : fields)
        if (field.rfind(prefix, 0) == 0) return field.substr(prefix.size());
    return {};
}

std::vector<std::uint8_t> TraceLine::bytes(std::size_t first) const {
    std::vector<std::uint8_t> out;
    for (std::size_t i = first; i < fields.size(); ++i)
        out.push_back(static_cast<std::uint8_t>(std::stoul(fields[i], nullptr, 16)));
    return out;
}

std::vector<TraceLine> Trace::ofKind(std::string_view kind) const {
    std::vector<TraceLine> out;
    for (const TraceLine& line : lines)
        if (line.kind == kind) out.push_back(line);
    return out;
}

std::optional<std::size_t> Trace::find(std::string_view kind, std::size_t from) const {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].kind == kind) return i;
    return std::nullopt;
}

std::optional<std::size_t> Trace::delivery(int index) const {
    const std::string wanted = std::to_string(index);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == "deliver" && !lines[i].fields.empty() && lines[i].fields[0] == wanted) return i;
    return std::nullopt;
}

std::string SettingsFile::text() const {
    std::ostringstream out;
    out << "# written by the test\n"
        << "upArrowMode = " << upArrowMode << "\n"
        << "prsKeyTime = " << prsKeyTime << "\n"
        << "legUpThreshold = " << legUpThreshold << "\n"
        << "debugDisplay = " << debugDisplay << "\n"
        << "debugLog = " << debugLog << "\n";
    return out.str();
}

Sandbox::Sandbox() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/stepwright-e2e-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary directory from " << pattern;
        return;
    }
    root_ = pattern;
    work_ = root_ / "work";
    fs::create_directory(work_);
}

Sandbox::~Sandbox() {
    if (root_.empty()) return;
    if (::testing::Test::HasFailure()) {
        std::fprintf(stderr, "kept for a look: %s\n", root_.c_str());
        return;
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void Sandbox::writeFile(const std::string& name, std::string_view content) const {
    std::ofstream file(work_ / name, std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::optional<std::string> Sandbox::readFile(const std::string& name) const {
    bool exists = false;
    std::string content = slurp(work_ / name, &exists);
    if (!exists) return std::nullopt;
    return content;
}

std::vector<std::string> Sandbox::files() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(work_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void Sandbox::useScenario(const std::string& name) { scenario_ = fs::path(STEPWRIGHT_E2E_SCENARIOS) / name; }

void Sandbox::writeScenario(std::string_view text) {
    scenario_ = root_ / "scenario.txt";
    std::ofstream file(*scenario_, std::ios::binary);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

RunResult Sandbox::run(Program program, std::chrono::milliseconds limit) const {
    const std::string exe = program == Program::real ? STEPWRIGHT_EXE : STEPWRIGHT_SIM_EXE;
    const fs::path trace = root_ / "trace.txt";
    const fs::path out = root_ / "stdout.txt";
    const fs::path err = root_ / "stderr.txt";
    std::vector<std::string> extra;
    if (program == Program::simulated) {
        extra.push_back("STEPWRIGHT_SIM_TRACE=" + trace.string());
        if (scenario_) extra.push_back("STEPWRIGHT_SIM_SCENARIO=" + scenario_->string());
    }
    std::vector<std::string> env = childEnvironment(extra);

    RunResult run;
    const pid_t pid = fork();
    if (pid == 0) execChild(exe, work_, out, err, env);
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << exe;
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    run.out = slurp(out);
    run.err = slurp(err);
    run.trace = parseTrace(trace);
    return run;
}

std::string missingInOrder(std::string_view text, const std::vector<std::string_view>& pieces) {
    std::size_t at = 0;
    for (std::string_view piece : pieces) {
        const std::size_t found = text.find(piece, at);
        if (found == std::string_view::npos) return "'" + std::string(piece) + "' not found after offset " + std::to_string(at);
        at = found + piece.size();
    }
    return {};
}

std::vector<std::uint8_t> subcommandReport(std::uint8_t packetNumber, std::uint8_t subcommand, std::uint8_t argument) {
    std::vector<std::uint8_t> report(49, 0);
    report[0] = 0x01;
    report[1] = packetNumber;
    report[10] = subcommand;
    report[11] = argument;
    return report;
}

std::vector<std::string_view> startupTexts() {
    std::vector<std::string_view> pieces = {texts::bannerTop, texts::bannerBottom, texts::initializing,
                                            texts::initializeComplete};
    pieces.insert(pieces.end(), texts::instructions.begin(), texts::instructions.end());
    return pieces;
}

}  // namespace e2e
