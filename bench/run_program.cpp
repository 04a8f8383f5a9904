#include "run_program.hpp"

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "settings/settings_file.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/settings_file.hpp"
#include "timing_record.hpp"

namespace bench {

namespace {

using testSupport::readFile;

// A key that the file leaves out stays 0, so only the keys past the template's five that a plan
// sets are written: a plan that sets none of them gives the template's five alone.
std::optional<int> whenSet(std::int32_t value) { return value != 0 ? std::optional<int>(value) : std::nullopt; }

std::string settingsText(const Settings& s) {
    return testSupport::SettingsFile{.upArrowMode = s.upArrowMode,
                                     .prsKeyTime = s.prsKeyTime,
                                     .legUpThreshold = s.legUpThreshold,
                                     .debugDisplay = s.debugDisplay,
                                     .debugLog = s.debugLog,
                                     .runKeyTime = s.runKeyTime,
                                     .autoReconnect = whenSet(s.autoReconnect),
                                     .adaptiveDetection = whenSet(s.adaptiveDetection),
                                     .scanCodeMode = whenSet(s.scanCodeMode),
                                     .gamepadMode = whenSet(s.gamepadMode),
                                     .gamepadWalkStride = whenSet(s.gamepadWalkStride),
                                     .gamepadRunStride = whenSet(s.gamepadRunStride),
                                     .joyConMode = whenSet(s.joyConMode)}
        .text();
}

const char* patternName(WalkPattern pattern) {
    switch (pattern) {
        case WalkPattern::strides: return "strides";
        case WalkPattern::lifts: return "lifts";
        case WalkPattern::none: return "none";
    }
    return "none";
}

// The timing controller's settings, in place of any the runner's environment had.
std::vector<std::string> timingEnvironment(const RunPlan& plan, const std::filesystem::path& events) {
    return {std::string("STEPWRIGHT_BENCH_PATTERN=") + patternName(plan.walk.pattern),
            "STEPWRIGHT_BENCH_REPORTS=" + std::to_string(plan.walk.walkReports),
            "STEPWRIGHT_BENCH_INTERVAL=" + std::to_string(plan.intervalMs),
            "STEPWRIGHT_BENCH_LIFT_EVERY=" + std::to_string(plan.walk.liftEvery),
            "STEPWRIGHT_BENCH_CONTROLLERS=" + std::to_string(plan.controllers), "STEPWRIGHT_BENCH_EVENTS=" + events.string()};
}

long residentKib(int pid) {
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    // The figure follows the label in kB; strtol skips the blanks before it and stops at the unit.
    // A process that has exited but isn't yet reaped has no such line, which gives -1.
    const std::size_t at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

// What the walk should take, and then some, before a run counts as hung.
std::chrono::nanoseconds timeLimit(const RunPlan& plan) {
    // The 3 ms per report keep the limit growing with the walk even at an interval of 0. For 1000
    // reports at 15 ms this is 18 s, and the limit 2 * 18 + 30 = 66 s.
    const auto walk = std::chrono::milliseconds(reportCount(plan.walk) * plan.intervalMs + reportCount(plan.walk) * 3);
    return walk * 2 + std::chrono::seconds(30);
}

// As ChildProcess gives it: the exit status, or minus the signal.
std::string describeStatus(int status) {
    return status >= 0 ? "exit status " + std::to_string(status) : "signal " + std::to_string(-status);
}

}  // namespace

RunRecord runProgram(const std::string& program, const RunPlan& plan) {
    RunRecord record;
    const std::filesystem::path work = testSupport::makeTemporaryDirectory("stepwright-bench");
    if (work.empty()) {
        record.failure = "cannot make a working directory";
        return record;
    }
    testSupport::writeFile(work / settingsFileName, settingsText(plan.settings));

    // The child starts in another directory, where a relative path would no longer lead to the
    // program.
    const std::string programPath = std::filesystem::absolute(program).string();
    testSupport::ChildProcess child;
    // Taken before the start, so the cost of creating the process counts.
    record.spawnNs = monotonicNanoseconds();
    if (!child.start({.program = programPath,
                      .workingDirectory = work,
                      .environment = timingEnvironment(plan, work / "events.txt"),
                      .withoutPrefix = "STEPWRIGHT_",
                      .output = work / "console.txt",
                      .errors = work / "errors.txt"})) {
        record.failure = child.error();
        return record;
    }

    const std::int64_t limitNs = record.spawnNs + timeLimit(plan).count();
    std::int64_t nextSampleNs = record.spawnNs + std::chrono::nanoseconds(plan.rssEvery).count();
    for (;;) {
        const bool ended = child.waitForExit(std::chrono::milliseconds(0));
        const std::int64_t now = monotonicNanoseconds();
        if (ended) {
            record.reapedNs = now;
            break;
        }
        if (now > limitNs) {
            child.end();
            record.failure = "timed out";
            break;
        }
        if (plan.rssEvery.count() > 0 && now >= nextSampleNs) {
            const long kib = residentKib(child.id());
            if (kib >= 0) record.rss.push_back({now, kib});
            // Counts from the planned time, not from now, so a late sample doesn't push back those
            // after it.
            nextSampleNs += std::chrono::nanoseconds(plan.rssEvery).count();
        }
        // An exit during this sleep is noticed only after it, so reapedNs can lag the real end by
        // 5 ms or more.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    record.usage = child.platformEnd().usage;

    record.events = parseProgramEvents(readFile(work / "events.txt"));
    // A timeout keeps its own text, whatever status the ended child shows.
    if (record.failure.empty() && child.status() != 0)
        record.failure = describeStatus(child.status()) + ": " + child.errors() + child.output();
    // exit.ns starts at -1, so a negative value means no exit line was parsed.
    if (record.failure.empty() && record.events.exit.ns < 0) record.failure = "the run wrote no exit event";
    std::error_code ignored;
    // With the error code a failed removal doesn't throw, and the record is still returned.
    std::filesystem::remove_all(work, ignored);
    return record;
}

}  // namespace bench
