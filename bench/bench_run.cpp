// stepwright-bench-run: runs stepwright-bench over generated walks and prints the figures as one
// Markdown table: the step detector's cost per report (from detector_bench's JSON output), the
// latency that the loop adds, CPU and wake-ups, start-up, and resident memory.
//
//   stepwright-bench-run --program PATH --detector-json PATH
//                        [--lifts N] [--walk-seconds S] [--starts N] [--soak-minutes M]

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "figures.hpp"
#include "settings/settings_template.hpp"
#include "platform/platform.hpp"
#include "run_program.hpp"
#include "timing_record.hpp"

namespace bench {

namespace {

// Sent with each walk, but the latency rows and the progress of their key-downs spell "15 ms" out
// in their text, so that wording has to change together with this value.
constexpr std::uint32_t intervalMs = 15;
// Serves only as the divisor in latencyRows: a latency of 1.5 ms prints there as 75.0 % of the
// bound.
constexpr double designBoundMs = 2.0;  // a 1 ms sleep, then 1 ms poll steps

// The two paths have no usable default, so parseOptions insists on them; the numbers keep these
// values unless the command line names them.
struct Options {
    std::string program;
    std::string detectorJson;
    std::uint64_t lifts = 2000;
    std::uint64_t walkSeconds = 20;
    std::uint64_t starts = 20;
    // 0 is a valid choice here: soakRows then starts no walk and gives a row that says so.
    std::uint64_t soakMinutes = 10;
};

// One measuring function may return rows of several items, as walkRows does with 3 and 5;
// printTable brings them together by item.
struct Row {
    int item = 0;  // which of the five figures
    std::string figure;
    std::string value;
};

using Rows = std::vector<Row>;

// Goes to stderr, so that stdout carries nothing but the finished table.
void progress(const std::string& text) { std::fprintf(stderr, "bench: %s\n", text.c_str()); }

std::string spreadText(const Spread& s) {
    return "p50 " + milliseconds(s.p50, 3) + ", p99 " + milliseconds(s.p99, 3) + ", max " + milliseconds(s.max, 3);
}

// Takes a ratio and not a percentage: 0.031 becomes "3.1 %".
std::string percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", share * 100);
    return text;
}

// The buffer bounds the text at 31 characters; snprintf cuts anything longer and still ends it
// with a null.
std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string mebibytes(long kib) { return fixed(static_cast<double>(kib) / 1024.0, 2) + " MiB"; }

double seconds(std::int64_t ns) { return static_cast<double>(ns) / 1e9; }

// Adds user and system time, so work done in the kernel for sleeps and writes counts as CPU cost
// too. The seconds are widened before the multiplication, which would overflow a 32-bit time_t
// after two seconds.
std::int64_t cpuNanoseconds(const rusage& usage) {
    auto ns = [](const timeval& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_usec * 1'000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// Ends the whole benchmark with status 1 when a run fails, so callers can use the record without
// looking at its failure text. The table is printed only after the last run, hence a failed run
// leaves no partial table behind.
RunRecord runOrFail(const std::string& what, const Options& options, const RunPlan& plan) {
    RunRecord record = runProgram(options.program, plan);
    if (!record.failure.empty()) {
        std::fprintf(stderr, "bench: %s failed: %s\n", what.c_str(), record.failure.c_str());
        std::exit(1);
    }
    return record;
}

// Runs nothing itself but reads figures that were measured earlier. A file that can't be opened
// gives an empty text and no error here, and a benchmark without a figure turns into a "not
// measured" row that names it.
Rows detectorRows(const Options& options) {
    std::ifstream file(options.detectorJson, std::ios::binary);
    const std::string json{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Rows rows;
    // The name is what gets looked up in the JSON, so it has to match the benchmark's name there
    // to the letter; the figure is the row's text in the table.
    const struct {
        const char* name;
        const char* figure;
    } benchmarks[] = {
        {"processWalk/strides_median", "Per report: `processReport` over a strides walk"},
        {"processWalk/lifts_median", "Per report: `processReport`, a lift and a release every second report"},
        {"processWalk/adaptiveStrides_median", "Per report: `processReport` with adaptiveDetection 1, strides walk"},
        {"processWalk/adaptiveLifts_median",
         "Per report: `processReport` with adaptiveDetection 1, lifts walk (to the mode one-report jolts)"},
        {"elevationCheckOverThisOs_median", "Per key-down: the administrator check over this OS's calls"},
        {"elevationCheckNewWindowEachKeyDown_median",
         "Per key-down: the administrator check, a new foreground window each time, without the OS's calls"},
    };
    for (const auto& b : benchmarks) {
        const std::optional<double> ns = benchmarkNanoseconds(json, b.name);
        rows.push_back({1, b.figure, ns ? fixed(*ns, 1) + " ns" : "not measured (no " + std::string(b.name) + ")"});
    }
    return rows;
}

// Every lift presses the key (prsKeyTime 10 lets it up at the next report, 15 ms on).
Rows latencyRows(const Options& options) {
    progress("latency: " + withThousands(options.lifts) + " lifts at " + std::to_string(intervalMs) + " ms");
    RunPlan plan;
    // Two reports make one lift, the lift itself and its release: the default 2000 lifts take 4000
    // reports, about a minute at 15 ms.
    plan.walk = {WalkPattern::lifts, options.lifts * 2};
    plan.intervalMs = intervalMs;
    plan.settings = templateSettings();
    // Has to follow the assignment of the template, which replaces all settings. The hold is read
    // back from here below, so the two can't drift apart.
    plan.settings.prsKeyTime = 10;
    const RunRecord run = runOrFail("the latency run", options, plan);

    // A key-down is late by the time since its report became available. A key-up comes from no
    // report but from the clock, at the first poll step more than prsKeyTime after the lift: it is
    // late by the time past prsKeyTime since the key-down, which the lift's own cycle sent.
    std::vector<std::int64_t> presses;
    std::vector<std::int64_t> releases;
    // Stays -1 until the first key-down; a key-up before it has nothing to be measured from and is
    // left out.
    std::int64_t lastPressNs = -1;
    // Widened to 64 bits before the multiplication: 10 ms become 10,000,000 ns.
    const std::int64_t holdNs = std::int64_t{plan.settings.prsKeyTime} * 1'000'000;
    for (const KeyEvent& key : run.events.keys) {
        if (!key.up) {
            presses.push_back(key.ns - key.availableNs);
            lastPressNs = key.ns;
        } else if (lastPressNs >= 0) {
            // With a key-down at 100.0 ms and a key-up at 111.4 ms, the 10 ms hold is taken off
            // and 1.4 ms of lateness remain.
            releases.push_back(key.ns - lastPressNs - holdNs);
        }
    }
    const Spread press = spreadOfNanoseconds(presses);
    const Spread release = spreadOfNanoseconds(releases);
    const Pickups& pickups = run.events.pickups;
    auto ofBound = [](double ms) { return percent(ms / designBoundMs); };
    // The counts in these texts come from the key events seen and not from the lifts asked for, so
    // a lift that sent no key-down shows as a lower number.
    return {
        {2, "Added latency: report available → `SendInput` key-down, " + withThousands(press.count) + " lifts at 15 ms",
         spreadText(press)},
        {2, "… the same against the design's bound of about 2 ms (0 % is the ideal)",
         "p50 " + ofBound(press.p50) + ", p99 " + ofBound(press.p99) + ", max " + ofBound(press.max)},
        {2, "Added latency: `prsKeyTime` (10 ms) after the key-down → `SendInput` key-up, " +
                withThousands(release.count) + " releases, no report needed",
         spreadText(release)},
        {2, "… of it, report available → read by the poll, all " + withThousands(pickups.count) + " reports",
         "p50 " + milliseconds(static_cast<double>(pickups.p50Ns) / 1e6, 2) + ", p99 " +
             milliseconds(static_cast<double>(pickups.p99Ns) / 1e6, 2) + ", max " +
             milliseconds(static_cast<double>(pickups.maxNs) / 1e6, 3) + " (10 µs bins); reports still waiting after a read: at most " +
             std::to_string(pickups.longestBacklog)},
    };
}

// Both Joy-Cons worn: the right one's reports on a clock of its own beside the left one's.
void withTwoControllers(RunPlan& plan) {
    plan.controllers = 2;
    plan.settings.joyConMode = 2;
}

// A walk's cost: the whole process's and the main loop's alone, per second of the run.
struct WalkCost {
    double wall = 0;          // seconds from the spawn to the reaping
    double processShare = 0;  // of one core
    double loopShare = 0;
    double wakeups = 0;       // voluntary context switches per second
    double loopWakeups = 0;
    double preempted = 0;     // involuntary ones per second
};

WalkCost walkCost(const RunRecord& run) {
    const ProgramEvents& e = run.events;
    WalkCost cost;
    cost.wall = seconds(run.reapedNs - run.spawnNs);
    const double loop = seconds(e.exit.ns - e.loopStart.ns);
    cost.processShare = seconds(cpuNanoseconds(run.usage)) / cost.wall;
    cost.loopShare = seconds(e.exit.cpuNs - e.loopStart.cpuNs) / loop;
    cost.wakeups = static_cast<double>(run.usage.ru_nvcsw) / cost.wall;
    cost.loopWakeups = static_cast<double>(e.exit.voluntarySwitches - e.loopStart.voluntarySwitches) / loop;
    cost.preempted = static_cast<double>(run.usage.ru_nivcsw) / cost.wall;
    return cost;
}

RunPlan walkPlan(const Options& options) {
    RunPlan plan;
    plan.walk = {WalkPattern::strides, walkReportsFor(WalkPattern::strides, options.walkSeconds * 1000, intervalMs)};
    plan.intervalMs = intervalMs;
    plan.settings = templateSettings();
    return plan;
}

Rows walkRows(const Options& options) {
    progress("CPU and memory: a " + std::to_string(options.walkSeconds) + " s walk");
    const RunRecord run = runOrFail("the walk", options, walkPlan(options));
    const WalkCost c = walkCost(run);
    return {
        {3, "CPU over a " + fixed(c.wall, 1) + " s walk, as a share of one core",
         percent(c.processShare) + " (the main loop alone " + percent(c.loopShare) + ")"},
        {3, "Wake-ups per second (voluntary context switches)",
         fixed(c.wakeups, 0) + " (the main loop alone " + fixed(c.loopWakeups, 0) + "); involuntary " +
             fixed(c.preempted, 1) + " /s"},
        {5, "Peak resident memory of the " + fixed(c.wall, 1) + " s walk (VmHWM)", mebibytes(run.events.peakKib)},
    };
}

// The same walk with the right Joy-Con beside the left one, half a stride after it: the loop's
// cost with both.
Rows twoControllerWalkRows(const Options& options) {
    progress("CPU: a " + std::to_string(options.walkSeconds) + " s walk with two controllers");
    RunPlan plan = walkPlan(options);
    withTwoControllers(plan);
    const WalkCost c = walkCost(runOrFail("the walk with two controllers", options, plan));
    return {
        {3, "CPU over a " + fixed(c.wall, 1) + " s walk with two controllers (joyConMode 2), as a share of one core",
         percent(c.processShare) + " (the main loop alone " + percent(c.loopShare) + ")"},
        {3, "Wake-ups per second with two controllers", fixed(c.wakeups, 0) + " (the main loop alone " +
                                                             fixed(c.loopWakeups, 0) + ")"},
    };
}

// Both Joy-Cons, each lifting in every fourth of its reports (every 60 ms) on its own clock, the
// right one's lifts between the left one's: the key-down's latency from a lift of each.
Rows twoControllerLatencyRows(const Options& options) {
    progress("latency: " + withThousands(options.lifts) + " lifts of two controllers");
    RunPlan plan;
    plan.walk = {WalkPattern::lifts, options.lifts * 2, 4};
    plan.intervalMs = intervalMs;
    plan.settings = templateSettings();
    plan.settings.prsKeyTime = 10;
    withTwoControllers(plan);
    const RunRecord run = runOrFail("the latency run with two controllers", options, plan);
    std::vector<std::int64_t> left, right;
    for (const KeyEvent& key : run.events.keys)
        if (!key.up) (key.right ? right : left).push_back(key.ns - key.availableNs);
    const Spread ofLeft = spreadOfNanoseconds(left);
    const Spread ofRight = spreadOfNanoseconds(right);
    return {
        {2, "Added latency with two controllers: report available → `SendInput` key-down, a lift of the left Joy-Con (" +
                withThousands(ofLeft.count) + ")",
         spreadText(ofLeft)},
        {2, "… a lift of the right Joy-Con (" + withThousands(ofRight.count) + ")", spreadText(ofRight)},
    };
}

// What 1 ms sleeps alone cost on this machine, in a process that does nothing else: the floor
// under the loop's figures.
Rows sleepFloorRows() {
    constexpr std::int64_t lengthNs = 5'000'000'000;
    progress("CPU: a bare loop of 1 ms sleeps for 5 s");
    // Taken before the fork, so that parent and child measure from the same moment: the child
    // stops 5 s after it, and the parent's elapsed time includes the fork and the reaping.
    const std::int64_t start = monotonicNanoseconds();
    const pid_t pid = fork();
    if (pid == 0) {
        while (monotonicNanoseconds() - start < lengthNs) platform::sleepMilliseconds(1);
        // The child must not return into the caller, or it would go on with the remaining
        // measurements. _exit also skips exit handlers and leaves the stdio buffers inherited from
        // the parent unflushed.
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    // wait4 fills in the usage of this one child, apart from the programs run before it. If the
    // fork or the wait fails, the row says "not measured" and the benchmark goes on, since this is
    // only a figure to compare with.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {{3, "… a bare loop of 1 ms sleeps", "not measured"}};
    const double wall = seconds(monotonicNanoseconds() - start);
    return {{3, "… for comparison, a process that only sleeps 1 ms in a loop, on this machine",
             percent(seconds(cpuNanoseconds(usage)) / wall) + " of one core, " +
                 fixed(static_cast<double>(usage.ru_nvcsw) / wall, 0) + " wake-ups /s"}};
}

// Starts the program again and again without any walk and splits each start into consecutive
// parts. Medians are taken for each part on its own, so they need not add up to the median of the
// totals.
Rows startupRows(const Options& options) {
    progress("start-up: " + std::to_string(options.starts) + " starts");
    RunPlan plan;
    plan.walk = {WalkPattern::none, 0};
    plan.intervalMs = 0;
    plan.settings = templateSettings();
    struct Part {
        const char* name;
        std::vector<double> ms;
    };
    // Paired by position with the bounds in the loop below: a part added, removed or moved here
    // needs the same change there.
    std::vector<Part> parts = {
        {"fork, exec, loading and static initialization", {}},
        {"banner and settings file, to the enumeration", {}},
        {"debug log, device list, instructions, keyboard, search and open", {}},
        {"initialization event and the first command", {}},
        {"pause after the first command (100 ms by design)", {}},
        {"pause after the second command (100 ms by design)", {}},
        {"third command, non-blocking reads", {}},
        {"loop start and its 1 ms sleep, to the first poll", {}},
    };
    std::vector<double> totals;
    for (std::uint64_t n = 0; n < options.starts; ++n) {
        const RunRecord run = runOrFail("a start", options, plan);
        const ProgramEvents& e = run.events;
        // Must come before the bounds, which index the first three writes, and a negative first
        // read would give a negative duration.
        if (e.writesNs.size() < 3 || e.firstReadNs < 0) {
            std::fprintf(stderr, "bench: a start did not reach its first poll\n");
            std::exit(1);
        }
        // Each part begins where the one before it ended, so within a single start the eight parts
        // add up exactly to the total from spawn to first read.
        const std::int64_t bounds[][2] = {
            {run.spawnNs, e.loadedNs},      {e.loadedNs, e.enumerateNs},     {e.enumerateNs, e.openNs},
            {e.openNs, e.writesNs[0]},      {e.writesNs[0], e.writesNs[1]},  {e.writesNs[1], e.writesNs[2]},
            {e.writesNs[2], e.loopStart.ns}, {e.loopStart.ns, e.firstReadNs},
        };
        for (std::size_t p = 0; p < parts.size(); ++p)
            parts[p].ms.push_back(static_cast<double>(bounds[p][1] - bounds[p][0]) / 1e6);
        totals.push_back(static_cast<double>(e.firstReadNs - run.spawnNs) / 1e6);
    }
    double longest = 0;
    for (double t : totals) longest = t > longest ? t : longest;
    // parseOptions refuses 0 starts, so there is at least one total to take the median of.
    Rows rows{{4, "Start-up: process start to the first poll, median of " + std::to_string(options.starts),
               milliseconds(median(totals), 2) + " (longest " + milliseconds(longest, 2) + ")"}};
    for (const Part& part : parts) rows.push_back({4, std::string("… ") + part.name, milliseconds(median(part.ms), 3)});
    return rows;
}

// Looks for growth over a long walk by comparing the first memory sample after the warm-up with
// the last one.
Rows soakRows(const Options& options) {
    if (options.soakMinutes == 0) return {{5, "Resident memory over a long walk", "not run (--soak-minutes 0)"}};
    progress("memory: a " + std::to_string(options.soakMinutes) + " min walk");
    RunPlan plan;
    plan.walk = {WalkPattern::strides, walkReportsFor(WalkPattern::strides, options.soakMinutes * 60'000, intervalMs)};
    plan.intervalMs = intervalMs;
    plan.settings = templateSettings();
    // One sample a second gives about 600 over the default ten minutes.
    plan.rssEvery = std::chrono::seconds(1);
    const RunRecord run = runOrFail("the long walk", options, plan);

    // Warmed up after a minute, or after a tenth of a shorter walk.
    const std::int64_t warmNs = std::min<std::int64_t>(60'000'000'000, static_cast<std::int64_t>(options.soakMinutes) * 6'000'000'000);
    const RssSample* warm = nullptr;
    long highest = 0;
    for (const RssSample& sample : run.rss) {
        // Samples from the warm-up are passed over, since memory still being claimed at the start
        // would look like growth. A 3 min walk warms up for 18 s, one of 10 min or more for the
        // full 60 s.
        if (sample.ns - run.spawnNs < warmNs) continue;
        if (warm == nullptr) warm = &sample;
        // Covers the time after the warm-up only, while the peak printed at the end of the row is
        // the program's own figure.
        highest = sample.kib > highest ? sample.kib : highest;
    }
    if (warm == nullptr) return {{5, "Resident memory over a long walk", "no sample after the warm-up"}};
    // A warm sample was found, so the list can't be empty here.
    const RssSample& last = run.rss.back();
    // Measured at the two ends: a rise that has gone again by the last sample shows in the highest
    // value but not as growth. A negative difference prints as "no growth".
    const long growth = last.kib - warm->kib;
    return {{5, "Resident memory over a " + std::to_string(options.soakMinutes) + " min walk (VmRSS, " +
                 std::to_string(run.rss.size()) + " samples)",
             mebibytes(warm->kib) + " at " + fixed(seconds(warm->ns - run.spawnNs), 0) + " s, " + mebibytes(last.kib) +
                 " at " + fixed(seconds(last.ns - run.spawnNs), 0) + " s, highest " + mebibytes(highest) + ": " +
                 (growth > 0 ? "grew by " + std::to_string(growth) + " KiB" : "no growth") +
                 "; peak " + mebibytes(run.events.peakKib)}};
}

// In the order of the five figures, each figure's rows in the order they were measured.
void printTable(const std::vector<Rows>& groups) {
    Rows all;
    for (const Rows& rows : groups) all.insert(all.end(), rows.begin(), rows.end());
    // The sort has to be stable to keep each item's rows in measured order. It is needed because
    // walkRows delivers its memory row, item 5, ahead of the sleep loop's row, item 3.
    std::stable_sort(all.begin(), all.end(), [](const Row& a, const Row& b) { return a.item < b.item; });
    std::printf("| # | figure | value |\n|---|---|---|\n");
    for (const Row& row : all) std::printf("| %d | %s | %s |\n", row.item, row.figure.c_str(), row.value.c_str());
}

// Reads the arguments as pairs of name and value, and an unknown name ends the parsing. strtoull
// gives 0 for text that is no number, which is refused for the starts and means "don't run" for
// the soak minutes.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--program") options.program = value;
        else if (name == "--detector-json") options.detectorJson = value;
        else if (name == "--lifts") options.lifts = std::strtoull(value, nullptr, 10);
        else if (name == "--walk-seconds") options.walkSeconds = std::strtoull(value, nullptr, 10);
        else if (name == "--starts") options.starts = std::strtoull(value, nullptr, 10);
        else if (name == "--soak-minutes") options.soakMinutes = std::strtoull(value, nullptr, 10);
        else return false;
    }
    // The program's name plus whole pairs make argc odd. The loop stops short of a last name
    // without a value, and this test is what turns it down.
    return argc % 2 == 1 && !options.program.empty() && !options.detectorJson.empty() && options.starts > 0;
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
    bench::Options options;
    if (!bench::parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: stepwright-bench-run --program PATH --detector-json PATH [--lifts N] [--walk-seconds S]"
                     " [--starts N] [--soak-minutes M]\n");
        return 2;
    }
    std::vector<bench::Rows> groups;
    groups.push_back(bench::detectorRows(options));
    groups.push_back(bench::latencyRows(options));
    groups.push_back(bench::twoControllerLatencyRows(options));
    groups.push_back(bench::walkRows(options));
    groups.push_back(bench::twoControllerWalkRows(options));
    groups.push_back(bench::sleepFloorRows());
    groups.push_back(bench::startupRows(options));
    groups.push_back(bench::soakRows(options));
    bench::printTable(groups);
    return 0;
}
