/*
 * Each run starts the program in work_, while the scenario text, the input bytes, the trace and
 * the captured output sit one level up in root_, so files() lists none of them. A scenario has to
 * be chosen before run(), which hands its path to the simulated program through the environment.
 * During the run, the whileRunning callback can poll traceSoFar() and outputSoFar() through
 * waitUntil(), as they reread their files on each call. Afterwards the tests check the returned
 * output and trace, often with missingInOrder().
 */
#include "harness.hpp"

#include <thread>

#include "platform/text_file.hpp"

namespace e2e {

namespace fs = std::filesystem;

Sandbox::Sandbox() : root_("stepwright-e2e", testSupport::KeepAfterFailure::yes) {
    // Without a root, work_ stays empty; going on would create "work" relative to the test's own
    // current directory.
    if (root_.path().empty()) return;
    work_ = root_.path() / "work";
    fs::create_directory(work_);
}

void Sandbox::writeFile(const std::string& name, std::string_view content) const {
    testSupport::writeFile(work_ / name, content);
}

std::optional<std::string> Sandbox::readFile(const std::string& name) const {
    return testSupport::readExistingFile(work_ / name);
}

std::vector<std::string> Sandbox::files() const { return testSupport::fileNames(work_); }

// Only the path is kept here, and a later call of this or of writeScenario() replaces it.
void Sandbox::useScenario(const std::string& name) { scenario_ = fs::path(STEPWRIGHT_E2E_SCENARIOS) / name; }

void Sandbox::writeScenario(std::string_view text) {
    scenario_ = root_.path() / "scenario.txt";
    testSupport::writeFile(*scenario_, text);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The deadline is looked at only after the condition has failed, so even a zero limit
        // tests it once. A slow condition can overrun the limit, as it is not interrupted.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

Trace Sandbox::traceSoFar() const { return sim::readTrace(root_.path() / "trace.txt"); }

std::string Sandbox::outputSoFar() const { return testSupport::readFile(root_.path() / "stdout.txt"); }

std::string Sandbox::logText() const {
    const std::string disk = readFile("stepwright.log").value_or("");
    const std::vector<std::uint8_t> text = platform::fromDiskLineEnds({disk.begin(), disk.end()});
    return {text.begin(), text.end()};
}

RunResult Sandbox::run(Program program, std::chrono::milliseconds limit,
                       std::function<void(int pid)> whileRunning, const Launch& launch) const {
    const fs::path trace = root_.path() / "trace.txt";
    std::vector<std::string> environment;
    if (program == Program::simulated) {
        environment.push_back("STEPWRIGHT_SIM_TRACE=" + trace.string());
        // With no scenario chosen the variable is not added at all, rather than added empty.
        if (scenario_) environment.push_back("STEPWRIGHT_SIM_SCENARIO=" + scenario_->string());
    }
    const std::string exe = program == Program::real ? STEPWRIGHT_EXE : STEPWRIGHT_SIM_EXE;
    fs::path input = launch.inputFrom;
    // The bytes win over inputFrom when both are given. The optional is tested, not its length, so
    // an empty string still makes an empty input file.
    if (launch.input) {
        input = root_.path() / "stdin.txt";
        testSupport::writeFile(input, *launch.input);
    }
    // A braced list is evaluated in order: the trace is read once the run has ended.
    return RunResult{testSupport::runProcess({.program = exe,
                                              .arguments = launch.arguments,
                                              .workingDirectory = work_,
                                              .environment = environment,
                                              .limit = limit,
                                              .outputDirectory = root_.path(),
                                              .whileRunning = whileRunning,
                                              .input = input,
                                              // A process group of its own while the test signals
                                              // it, as a shell's job has.
                                              .platform = {.ownProcessGroup = static_cast<bool>(whileRunning),
                                                           .ignoredSignals = launch.ignoredSignals,
                                                           .outputDescriptor = launch.outputDescriptor}}),
                     sim::readTrace(trace)};
}

// Taking the earliest match leaves the most text for later pieces, so no valid order is missed. In
// "abcab", the pieces "ab", "ab" match at 0 and 3; for "ab", "bc" the search resumes at 2, past
// the only "bc" at 1, and "bc" is reported after offset 2.
std::string missingInOrder(std::string_view text, const std::vector<std::string_view>& pieces) {
    std::size_t at = 0;
    for (std::string_view piece : pieces) {
        const std::size_t found = text.find(piece, at);
        if (found == std::string_view::npos) return "'" + std::string(piece) + "' not found after offset " + std::to_string(at);
        at = found + piece.size();
    }
    return {};
}

// The list is returned by value, so a test can append the pieces it expects next.
std::vector<std::string_view> startupTexts() {
    std::vector<std::string_view> pieces = {texts::bannerTop, texts::bannerBottom, texts::initializing,
                                            texts::initializeComplete};
    pieces.insert(pieces.end(), texts::instructions.begin(), texts::instructions.end());
    return pieces;
}

}  // namespace e2e
