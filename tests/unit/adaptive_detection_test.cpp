// adaptiveDetection 1 over made-up thigh signals, one report every 15 ms, beside the template's
// detector on the same signal: a weak walker, sitting down, a weight shift, a stop, a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "stepping/step_detector.hpp"

namespace {

constexpr int reportMs = 15;

using Signal = std::vector<std::int16_t>;

// legSwing along half a sine of `ms`, from 0 to `peak` and back (a negative peak: the thigh swings back).
void halfSine(Signal& signal, int peak, int ms) {
    const int reports = ms / reportMs;
    for (int i = 0; i < reports; ++i)
        signal.push_back(static_cast<std::int16_t>(std::lround(peak * std::sin(std::numbers::pi * (i + 0.5) / reports))));
}

void rest(Signal& signal, int ms) { signal.insert(signal.end(), static_cast<std::size_t>(ms / reportMs), 0); }

// Strides of a walk: the thigh swings forward (peak, in swingMs), then carries the body and swings
// back through the rest of the stride.
void walk(Signal& signal, int strides, int peak, int back, int strideMs, int swingMs = 360) {
    for (int i = 0; i < strides; ++i) {
        halfSine(signal, peak, swingMs);
        halfSine(signal, -back, strideMs - swingMs);
    }
}

struct Replay {
    std::vector<std::vector<std::string>> actions;  // per report: events by name, other actions by kind
    std::vector<int> keyDown;                       // per report, after it
    int presses = 0;
    int lifts = 0;
    int firstPress = -1;   // report index
    int lastRelease = -1;  // report index
};

// A detector with conversion switched on by an SL hold at 5000 ms, then given one report every
// reportMs.
struct SwitchedOn {
    Settings settings;
    std::uint32_t now = 5000;
    StepDetector detector;

    explicit SwitchedOn(const Settings& given) : settings(given) {
        InputReport hold;
        hold.buttons = buttonSl;
        for (int i = 0; i < holdReports; ++i) detector.processReport(hold, settings, clock());
    }

    // The next report, reportMs after the one before.
    StepActions next(std::int16_t legSwing) {
        now += reportMs;
        InputReport report;
        report.legSwing = legSwing;
        return detector.processReport(report, settings, clock());
    }

    StepActions releaseIfExpired() { return detector.releaseIfExpired(settings, clock()); }

    std::uint32_t operator()() const { return now; }  // the clock's reading
    ClockSource clock() { return ClockSource(*this); }
};

Replay replay(const Signal& signal, int adaptiveDetection, std::int32_t runKeyTime = 0) {
    SwitchedOn run({.prsKeyTime = 1000, .legUpThreshold = 2000, .runKeyTime = runKeyTime,
                    .adaptiveDetection = adaptiveDetection});
    Replay result;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        std::vector<std::string> texts;
        for (const StepAction& action : run.next(signal[i])) {
            texts.push_back(action.kind == StepActionKind::event ? toString(action.event) : toString(action.kind));
            if (texts.back() == "legUp") ++result.lifts;
            if (action.kind == StepActionKind::keyPress) {
                ++result.presses;
                if (result.firstPress < 0) result.firstPress = static_cast<int>(i);
            }
            if (action.kind == StepActionKind::keyRelease) result.lastRelease = static_cast<int>(i);
        }
        result.actions.push_back(texts);
        result.keyDown.push_back(run.detector.state().keyHeld);
    }
    return result;
}

int keyDownReports(const Replay& r, std::size_t from, std::size_t to) {
    int count = 0;
    for (std::size_t i = from; i < to && i < r.keyDown.size(); ++i) count += r.keyDown[i];
    return count;
}

struct SignalCase {
    const char* name;
    Signal signal;
    int adaptivePresses;
    int templatePresses;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

Signal weakWalk() {
    Signal s;
    rest(s, 1000);
    walk(s, 10, 1500, 900, 1100);  // peaks under 2000 and strides longer than prsKeyTime
    rest(s, 2000);
    return s;
}

Signal sitDown() {
    Signal s;
    rest(s, 1000);
    halfSine(s, 1300, 1100);  // the thigh bends 55 degrees into the chair, slowly
    rest(s, 3000);
    return s;
}

Signal plopIntoChair() {
    Signal s;
    rest(s, 1000);
    halfSine(s, 2600, 300);  // fast, and as strong as a step, but it stays bent
    s.resize(s.size() - 10);
    s.insert(s.end(), 40, 1800);
    halfSine(s, 1800, 300);
    rest(s, 3000);
    return s;
}

Signal weightShift() {
    Signal s;
    rest(s, 2000);
    halfSine(s, 2200, 300);  // over the template's threshold, from standing, and nothing after it
    halfSine(s, -200, 300);
    rest(s, 3000);
    halfSine(s, 1600, 300);
    rest(s, 3000);
    return s;
}

Signal normalWalk() {
    Signal s;
    rest(s, 1000);
    walk(s, 8, 2800, 1400, 1000);
    rest(s, 3000);
    return s;
}

class AdaptiveSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(AdaptiveSignals, pressAsOftenAsTheCaseSays) {
    const SignalCase& c = GetParam();
    EXPECT_EQ(replay(c.signal, 1).presses, c.adaptivePresses) << "adaptiveDetection 1";
    EXPECT_EQ(replay(c.signal, 0).presses, c.templatePresses) << "the template's detector";
}

const SignalCase signalCases[] = {
    {"weakWalkerCaughtAndHeldThroughLongStrides", weakWalk(), 1, 0},
    {"sittingDownSlowlyPressesNothing", sitDown(), 0, 0},
    {"plopIntoAChairPressesNothing", plopIntoChair(), 0, 1},
    {"weightShiftsFromStandingPressNothing", weightShift(), 0, 1},
    {"walkHeldAsOnePress", normalWalk(), 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Signals, AdaptiveSignals, ::testing::ValuesIn(signalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

std::vector<std::vector<std::string>> nonEmpty(const Replay& r) {
    std::vector<std::vector<std::string>> withActions;
    for (const auto& texts : r.actions)
        if (!texts.empty()) withActions.push_back(texts);
    return withActions;
}

// A weak walker's first swing is a lift that presses nothing on its own; the stance that follows
// it presses, with the template's events in the template's order, and the key stays down through
// strides longer than prsKeyTime.
TEST(AdaptiveDetection, weakSwingPressesWithTheStanceAfterIt) {
    const Replay r = replay(weakWalk(), 1);
    const auto withActions = nonEmpty(r);
    ASSERT_GE(withActions.size(), 4u);
    EXPECT_EQ(withActions[0], (std::vector<std::string>{"legUp"}));
    EXPECT_EQ(withActions[1], (std::vector<std::string>{"legDown"}));
    EXPECT_EQ(withActions[2], (std::vector<std::string>{"keyPress", "keyDown"}));
    EXPECT_EQ(withActions[3], (std::vector<std::string>{"legUp"}));
    const int firstStanceEnd = (1000 + 1100) / reportMs;
    EXPECT_LT(r.firstPress, firstStanceEnd);
    const std::size_t lastStrideEnd = (1000 + 10 * 1100) / reportMs;
    EXPECT_EQ(keyDownReports(r, static_cast<std::size_t>(r.firstPress), lastStrideEnd),
              static_cast<int>(lastStrideEnd) - r.firstPress);
    EXPECT_EQ(r.lifts, 10);
}

// Knee raises in place: a weak swing, a short lowering, the leg at rest while the other one
// rises. The second raise, a stride after the first, presses as it lifts.
TEST(AdaptiveDetection, weakSwingPressesWhenItRecursAStrideLater) {
    Signal s;
    rest(s, 1000);
    for (int i = 0; i < 6; ++i) {
        halfSine(s, 1500, 360);
        halfSine(s, -500, 300);
        rest(s, 440);
    }
    rest(s, 2000);
    const Replay r = replay(s, 1);
    const auto withActions = nonEmpty(r);
    ASSERT_GE(withActions.size(), 3u);
    EXPECT_EQ(withActions[0], (std::vector<std::string>{"legUp"}));
    EXPECT_EQ(withActions[1], (std::vector<std::string>{"legDown"}));
    EXPECT_EQ(withActions[2], (std::vector<std::string>{"legUp", "keyPress", "keyDown"}));
    EXPECT_EQ(r.presses, 1);
    EXPECT_EQ(replay(s, 0).presses, 0);
}

// After the last step the leg goes quiet: the key comes up before the template's hold would let it.
TEST(AdaptiveDetection, keyComesUpSoonAfterTheStepsStop) {
    Signal s;
    rest(s, 1000);
    walk(s, 7, 2800, 1400, 1000);
    halfSine(s, 2400, 360);  // the closing step: the thigh comes back to upright and stays
    halfSine(s, -700, 300);
    rest(s, 3000);
    const Replay adaptive = replay(s, 1);
    const Replay fixed = replay(s, 0);
    const int lastSwingStart = (1000 + 7 * 1000) / reportMs;
    ASSERT_GT(adaptive.lastRelease, lastSwingStart);
    EXPECT_EQ(adaptive.presses, 1);
    EXPECT_LT(adaptive.lastRelease, fixed.lastRelease);
    EXPECT_LE((adaptive.lastRelease - lastSwingStart) * reportMs, 1000);
}

// A run: strides of 650 ms whose swings dip and rise again, and the jolt of each foot strike, one
// report's spike. One lift a stride, the key held throughout, and the run key down at the pace of
// the strides.
TEST(AdaptiveDetection, runningSwingWithADipAndAJoltIsOneLift) {
    Signal s;
    rest(s, 1000);
    for (int i = 0; i < 12; ++i) {
        halfSine(s, 4000, 120);
        s.push_back(0);  // the dip: the swing falls to 0 and rises again within the same swing
        halfSine(s, 3000, 120);
        halfSine(s, -2500, 200);
        s.back() = 5000;  // the jolt
        halfSine(s, -2500, 195);
    }
    const Replay adaptive = replay(s, 1, 750);
    EXPECT_EQ(adaptive.lifts, 12);
    EXPECT_EQ(adaptive.presses, 1);
    EXPECT_EQ(replay(s, 0).lifts, 36);
    int runKeyPresses = 0;
    for (const auto& texts : adaptive.actions)
        for (const std::string& text : texts) runKeyPresses += text == "runKeyPress" ? 1 : 0;
    EXPECT_EQ(runKeyPresses, 1);
}

// With no report coming, the key comes up prsKeyTime after the last lift has ended.
TEST(AdaptiveDetection, releaseIfExpiredWithoutReports) {
    SwitchedOn run({.prsKeyTime = 1000, .legUpThreshold = 2000, .adaptiveDetection = 1});
    Signal s;
    walk(s, 3, 2800, 1400, 1000);
    halfSine(s, 2800, 360);  // the last lift, and no report after it ends
    for (std::int16_t swing : s) run.next(swing);
    run.next(0);  // the lift ends here
    ASSERT_EQ(run.detector.state().keyHeld, 1);
    const std::uint32_t ended = run.now;
    run.now = ended + 1000;
    EXPECT_EQ(run.releaseIfExpired().size(), 0u);
    run.now = ended + 1001;
    const StepActions actions = run.releaseIfExpired();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].event, DebugEvent::keyUp);
    EXPECT_EQ(actions[1].kind, StepActionKind::keyRelease);
}

// The controller goes quiet while the leg is up, so no report ends the lift: the key comes up
// prsKeyTime after the last report all the same, at every point of the lift, and the leg stays up.
TEST(AdaptiveDetection, silenceDuringALiftLetsTheKeyUpPrsKeyTimeAfterTheLastReport) {
    constexpr int untilLast = -1;
    Signal walking;
    walk(walking, 3, 2800, 1400, 1000);
    Signal fromStanding;
    rest(fromStanding, 1000);
    const struct {
        const char* name;
        const Signal& before;  // the reports before the swing whose lift the silence cuts
        int peak;
        int reportsAfterPress;  // reports of the swing after the one that pressed or found the key down
    } rows[] = {
        {"walking: at the lift's own report", walking, 2800, 0},
        {"walking: the report after the lift", walking, 2800, 1},
        {"walking: at the swing's peak", walking, 2800, 8},
        {"walking: the swing's last report over 0", walking, 2800, untilLast},
        {"first step from standing: at the press", fromStanding, 4000, 0},
        {"first step from standing: the swing's last report over 0", fromStanding, 4000, untilLast},
    };
    for (const auto& row : rows) [&] {
        SCOPED_TRACE(row.name);
        SwitchedOn run({.prsKeyTime = 1000, .legUpThreshold = 2000, .adaptiveDetection = 1});
        for (std::int16_t swing : row.before) run.next(swing);
        Signal swing;
        halfSine(swing, row.peak, 360);
        std::size_t i = 0;
        for (; i < swing.size() && run.detector.state().legUp == 0; ++i) run.next(swing[i]);
        for (; i < swing.size() && run.detector.state().keyHeld == 0; ++i) run.next(swing[i]);
        const std::size_t silenceAt = row.reportsAfterPress == untilLast ? swing.size() : i + row.reportsAfterPress;
        ASSERT_LE(silenceAt, swing.size()) << "the swing ended before the silence";
        for (; i < silenceAt; ++i) run.next(swing[i]);
        ASSERT_EQ(run.detector.state().keyHeld, 1);
        ASSERT_EQ(run.detector.state().legUp, 1);
        const std::uint32_t lastReport = run.now;
        StepActions actions;
        int step = 1;
        for (; step <= 20000 && actions.size() == 0; ++step) {
            run.now = lastReport + static_cast<std::uint32_t>(step);
            actions = run.releaseIfExpired();
        }
        EXPECT_EQ(step - 1, 1001) << "ms from the last report to the key up";
        ASSERT_EQ(actions.size(), 2u);
        EXPECT_EQ(actions[0].event, DebugEvent::keyUp);
        EXPECT_EQ(actions[1].kind, StepActionKind::keyRelease);
        EXPECT_EQ(run.detector.state().legUp, 1);
    }();
}

// Random swings, rests and jolts, with silences of up to 10 s after random reports, polled every
// millisecond between the reports as the driver polls: at no poll step is the key still down once
// more than prsKeyTime has passed since the last report.
TEST(AdaptiveDetection, randomStreamsWithSilencesNeverHoldTheKeyPastPrsKeyTime) {
    const std::int32_t prsKeyTimes[] = {0, 300, 1000, 2500};
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        const std::int32_t prsKeyTime = prsKeyTimes[seed % 4];
        SwitchedOn run({.prsKeyTime = prsKeyTime, .legUpThreshold = 2000, .adaptiveDetection = 1});
        if (seed % 5 == 0) run.now = 0xFFFF0000u;  // across the clock's wrap
        Signal s;
        while (s.size() < 3000) {
            switch (uniform(0, 3)) {
                case 0: halfSine(s, uniform(1500, 5000), uniform(60, 600)); break;
                case 1: halfSine(s, -uniform(0, 2500), uniform(60, 900)); break;
                case 2: rest(s, uniform(15, 1500)); break;
                default: s.push_back(static_cast<std::int16_t>(uniform(-32768, 32767))); break;
            }
        }
        std::int32_t worst = -1;  // the longest time since the last report with the key still down
        int silences = 0;
        for (std::int16_t swing : s) {
            run.next(swing);
            const std::uint32_t lastReport = run.now;
            const bool silence = uniform(0, 60) == 0;
            silences += silence ? 1 : 0;
            const int gap = silence ? uniform(16, 10000) : reportMs;
            for (int step = 1; step < gap; ++step) {
                run.now = lastReport + static_cast<std::uint32_t>(step);
                run.releaseIfExpired();
                if (run.detector.state().keyHeld != 0) worst = std::max(worst, step);
            }
            run.now = lastReport + static_cast<std::uint32_t>(gap) - reportMs;  // next() adds reportMs
        }
        ASSERT_GT(silences, 0);
        EXPECT_LE(worst, prsKeyTime);
    }
}

// The moving threshold: half the median of the last lift peaks, within half of legUpThreshold
// and legUpThreshold itself.
TEST(AdaptiveDetection, thresholdFollowsThePeaksWithinFloorAndCeiling) {
    const struct {
        int peak;
        std::int32_t threshold;
    } rows[] = {{1500, 1000}, {2400, 1200}, {3000, 1500}, {5000, 2000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.peak);
        EXPECT_EQ(StepDetector().adaptive().threshold(2000), 1000);
        SwitchedOn run({.prsKeyTime = 1000, .legUpThreshold = 2000, .adaptiveDetection = 1});
        Signal s;
        walk(s, 9, row.peak, 1400, 1000);
        for (std::int16_t swing : s) run.next(swing);
        EXPECT_NEAR(run.detector.adaptive().threshold(run.settings.legUpThreshold), row.threshold, 5);  // sampled peaks
        EXPECT_NEAR(run.detector.adaptive().stride(), 1000, reportMs);
    }
}

}  // namespace
