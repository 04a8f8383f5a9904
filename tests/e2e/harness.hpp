#pragma once

// Runs the program as a process in a fresh working directory of its own, with standard input
// from /dev/null and a time limit, and reads back what it left: console output, exit status,
// files and the trace of the simulated controller and the recording keyboard.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/scenario_lines.hpp"
#include "sim/trace_reader.hpp"
#include "support/output_reports.hpp"
#include "support/process.hpp"
#include "support/readable_texts.hpp"
#include "support/settings_file.hpp"
#include "support/temporary_directory.hpp"

namespace e2e {

// What the program prints, as the console shows it.
namespace texts = testSupport::readable;

enum class Program { real, simulated };

using sim::Trace;
using sim::TraceLine;

struct RunResult : testSupport::ProcessResult {
    Trace trace;
};

using testSupport::SettingsFile;

// How the program is started, where a test needs more than a plain start.
struct Launch {
    std::vector<int> ignoredSignals{};  // ignored from the start, as under nohup
    int outputDescriptor = -1;          // standard output into this descriptor (a pipe) instead of a file
    std::vector<std::string> arguments{};
    std::optional<std::string> input{};  // standard input: these bytes instead of /dev/null
    std::filesystem::path inputFrom{};   // or standard input from this file (a FIFO)
};

// Its directory holds the working directory, the scenario, the trace and the captured output;
// it is kept when the test fails.
class Sandbox {
public:
    Sandbox();

    // The program's working directory.
    const std::filesystem::path& work() const { return work_; }

    void writeFile(const std::string& name, std::string_view content) const;  // in work()
    std::optional<std::string> readFile(const std::string& name) const;       // from work()
    std::vector<std::string> files() const;                                   // names in work(), sorted
    // stepwright.log with each CR LF read back as a line feed; empty when there is none.
    std::string logText() const;

    // A scenario of tests/e2e/scenarios, or one given as text.
    void useScenario(const std::string& name);
    void writeScenario(std::string_view text);

    RunResult run(Program program, std::chrono::milliseconds limit = std::chrono::seconds(20),
                  std::function<void(int pid)> whileRunning = {}, const Launch& launch = {}) const;

    // The trace as the running program has written it so far.
    Trace traceSoFar() const;
    // Its standard output so far.
    std::string outputSoFar() const;
    // A path in the sandbox, outside the working directory.
    std::filesystem::path beside(const std::string& name) const { return root_.path() / name; }

private:
    testSupport::TemporaryDirectory root_;
    std::filesystem::path work_;
    std::optional<std::filesystem::path> scenario_;
};

// The run ended within its time limit, with this status and nothing on standard error (where a
// sanitizer or the simulated controller would complain).
#define EXPECT_RUN(run, expectedStatus)                                    \
    do {                                                                   \
        ASSERT_FALSE((run).timedOut) << (run).out;                         \
        EXPECT_EQ((run).status, expectedStatus) << (run).out << (run).err; \
        EXPECT_EQ((run).err, "");                                          \
    } while (false)

// Empty when `pieces` occur in `text` in this order, without overlapping; otherwise names the
// first piece that does not follow the ones before it.
std::string missingInOrder(std::string_view text, const std::vector<std::string_view>& pieces);

using testSupport::subcommandReport;

// A line's index in a trace; past every line when there is none, so that an order check fails.
inline std::size_t position(const std::optional<std::size_t>& found) { return found.value_or(SIZE_MAX); }

// Polls `condition` every 2 ms while a program runs; false when it is still not met at `limit`.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

// What every run prints before it searches for the controller, in order: the banner's frame,
// the progress texts and the instructions.
std::vector<std::string_view> startupTexts();

}  // namespace e2e
