// The step detector's cost per report over generated walks: one iteration is one report.

#include <benchmark/benchmark.h>

#include <vector>

#include "settings/settings_template.hpp"
#include "stepping/elevation_check.hpp"
#include "stepping/step_detector.hpp"
#include "walk.hpp"

namespace {

constexpr std::uint32_t intervalMs = 15;
constexpr std::size_t walkLength = 4096;

// The millisecond clock of a walk at 15 ms a report; it starts at 1, as 0 means "no timer".
struct WalkClock {
    std::uint32_t now = 1;
    std::uint32_t operator()() const { return now; }
};

// The template's settings; the lifts walk lets the key up after each lift, as the latency run does.
Settings walkSettings(bench::WalkPattern pattern) {
    Settings settings = templateSettings();
    if (pattern == bench::WalkPattern::lifts) settings.prsKeyTime = 10;
    return settings;
}

std::vector<InputReport> walkProper(bench::WalkPattern pattern) {
    const bench::Walk walk{pattern, walkLength};
    std::vector<InputReport> reports;
    reports.reserve(walkLength);
    for (std::uint64_t n = 0; n < walkLength; ++n)
        reports.push_back(decodeInputReport(bench::walkReport(walk, bench::holdLength + 1 + n)));
    return reports;
}

// Conversion on, as after the SL hold that every walk starts with.
void switchConversionOn(StepDetector& detector, const Settings& settings, WalkClock& clock) {
    const bench::Walk walk{bench::WalkPattern::strides, 0};
    for (std::uint64_t i = 0; i <= bench::holdLength; ++i) {
        clock.now += intervalMs;
        detector.processReport(decodeInputReport(bench::walkReport(walk, i)), settings, ClockSource(clock));
    }
}

void processWalk(benchmark::State& state, bench::WalkPattern pattern, std::int32_t adaptiveDetection = 0) {
    Settings settings = walkSettings(pattern);
    settings.adaptiveDetection = adaptiveDetection;
    const std::vector<InputReport> reports = walkProper(pattern);
    WalkClock clock;
    StepDetector detector;
    switchConversionOn(detector, settings, clock);
    if (detector.state().converting != 1) state.SkipWithError("conversion did not come on");

    std::size_t next = 0;
    std::size_t actions = 0;
    for (auto _ : state) {
        clock.now += intervalMs;
        const StepActions result = detector.processReport(reports[next], settings, ClockSource(clock));
        benchmark::DoNotOptimize(result);
        actions += result.size();
        if (++next == reports.size()) next = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["actionsPerReport"] =
        benchmark::Counter(static_cast<double>(actions), benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(processWalk, strides, bench::WalkPattern::strides);
BENCHMARK_CAPTURE(processWalk, lifts, bench::WalkPattern::lifts);
// adaptiveDetection 1 over the same walks: its cost is to stay within 3x of the template's. To the
// mode the lifts walk's one-report swings are jolts of a foot, not lifts: a swing begins and is
// judged every second report, and nothing is pressed.
BENCHMARK_CAPTURE(processWalk, adaptiveStrides, bench::WalkPattern::strides, 1);
BENCHMARK_CAPTURE(processWalk, adaptiveLifts, bench::WalkPattern::lifts, 1);

// The administrator check at a key-down of the step key, which is the only time it runs: one
// iteration is one key-down. Over this OS's own calls (on Linux: no window to look at, so only
// the first key-down asks anything), and over a system whose foreground window is a new one at
// every key-down, of a process that is not elevated: the check's own work at its dearest, without
// the calls that Windows adds (measured under Wine by the Windows tests).
void elevationCheckOverThisOs(benchmark::State& state) {
    ElevationCheck check(platformElevationProbe());
    check.gameRunsElevated();  // the first key-down asks this process's elevation
    for (auto _ : state) benchmark::DoNotOptimize(check.gameRunsElevated());
}

std::uintptr_t nextWindow = 0;

void elevationCheckNewWindowEachKeyDown(benchmark::State& state) {
    const ElevationProbe probe{[] { return ++nextWindow; }, [](std::uintptr_t) { return platform::Elevation::notElevated; },
                               [] { return platform::Elevation::notElevated; }};
    ElevationCheck check(probe);
    for (auto _ : state) benchmark::DoNotOptimize(check.gameRunsElevated());
}

BENCHMARK(elevationCheckOverThisOs);
BENCHMARK(elevationCheckNewWindowEachKeyDown);

}  // namespace

BENCHMARK_MAIN();
