// Whole-program runs of adaptiveDetection 1 over a made-up thigh signal: a walk of strong steps
// that stops, then a weak walker's steps, all of them under legUpThreshold, with strides longer
// than the hold.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "harness.hpp"
#include "stepping/pace_stick.hpp"

namespace e2e {
namespace {

constexpr int reportMs = 15;

// The scenario's standard reports after SL let go, and where the parts of the walk begin.
struct Walk {
    std::vector<int> swings;
    int lastStrongSwing = 0;  // report index (counted from the first report of the scenario)
    int weakWalkStart = 0;
    int weakWalkEnd = 0;
};

// The SL hold and the report that lets it go come first.
constexpr int conversionReports = holdReports + 1;

void halfSine(std::vector<int>& swings, int peak, int ms) {
    const int reports = ms / reportMs;
    for (int i = 0; i < reports; ++i)
        swings.push_back(static_cast<int>(std::lround(peak * std::sin(std::numbers::pi * (i + 0.5) / reports))));
}

void rest(std::vector<int>& swings, int ms) { swings.insert(swings.end(), static_cast<std::size_t>(ms / reportMs), 0); }

// Strides: the thigh swings forward, then back while it carries the body.
void strides(std::vector<int>& swings, int count, int peak, int back, int strideMs) {
    for (int i = 0; i < count; ++i) {
        halfSine(swings, peak, 360);
        halfSine(swings, -back, strideMs - 360);
    }
}

Walk makeWalk() {
    Walk walk;
    std::vector<int>& s = walk.swings;
    rest(s, 600);
    strides(s, 3, 2800, 1400, 1000);
    walk.lastStrongSwing = conversionReports + static_cast<int>(s.size());
    halfSine(s, 2400, 360);  // the closing step: the thigh comes back upright and rests
    halfSine(s, -700, 300);
    rest(s, 2100);
    walk.weakWalkStart = conversionReports + static_cast<int>(s.size());
    strides(s, 5, 1500, 900, 1100);
    walk.weakWalkEnd = conversionReports + static_cast<int>(s.size());
    rest(s, 2100);
    return walk;
}

std::string scenario(const Walk& walk) {
    std::string text = sim::leftJoyCon() + "interval 0\n" + sim::switchOn() + "report\ninterval 15\n";
    for (int swing : walk.swings) text += "report swing=" + std::to_string(swing) + "\n";
    return text + "interval 0\n" + sim::srHold();
}

RunResult runWith(Sandbox& box, const Walk& walk, std::optional<int> adaptiveDetection) {
    // prsKeyTime 1500: the template's key stays down 1.5 s after the last lift, which the mode
    // does not wait for.
    box.writeFile("setting.cfg",
                  SettingsFile{.prsKeyTime = 1500, .debugDisplay = 1, .adaptiveDetection = adaptiveDetection}.text());
    box.writeScenario(scenario(walk));
    return box.run(Program::simulated, std::chrono::seconds(40));
}

struct KeyEvent {
    std::int64_t t;
    bool down;
    std::size_t line;
};

std::vector<KeyEvent> wEvents(const Trace& trace) {
    std::vector<KeyEvent> events;
    for (std::size_t i = 0; i < trace.lines.size(); ++i) {
        const TraceLine& line = trace.lines[i];
        if (line.kind == "sendinput" && line.named("vk") == "0x57")
            events.push_back({line.t, line.named("flags") == "0x0", i});
    }
    return events;
}

std::int64_t deliveredAt(const Trace& trace, int report) {
    const std::size_t at = position(trace.delivery(report));
    return at < trace.lines.size() ? trace.lines[at].t : -1;
}

TEST(SimulatedProgram, AdaptiveDetectionCatchesAWeakWalkAndLetsUpSoonAfterTheLastStep) {
    const Walk walk = makeWalk();
    Sandbox box;
    const RunResult run = runWith(box, walk, 1);
    EXPECT_RUN(run, 0);
    const std::vector<KeyEvent> events = wEvents(run.trace);
    ASSERT_EQ(events.size(), 4u) << run.out;
    EXPECT_TRUE(events[0].down && !events[1].down && events[2].down && !events[3].down);
    // The walk's W up about 0.8 s after the closing step's start (the leg at rest for 0.2 s, 0.6 of
    // a stride gone), where the template's hold lasts 1.5 s from its lift; room left for a loaded
    // machine.
    const std::int64_t closingStep = deliveredAt(run.trace, walk.lastStrongSwing);
    ASSERT_GE(closingStep, 0);
    EXPECT_GT(events[1].t, closingStep);
    EXPECT_LT(events[1].t - closingStep, 1300);
    // The weak walk: W down by its second stride and up only after its last.
    const std::int64_t weakStart = deliveredAt(run.trace, walk.weakWalkStart);
    const std::int64_t weakEnd = deliveredAt(run.trace, walk.weakWalkEnd);
    ASSERT_GE(weakStart, 0);
    ASSERT_GE(weakEnd, 0);
    EXPECT_GT(events[2].t, weakStart);
    EXPECT_LT(events[2].t - weakStart, 1100);
    EXPECT_GT(events[3].t, weakEnd);
    EXPECT_EQ(missingInOrder(run.out, {"DEBUG:LEG UP\n", "DEBUG:KEY DOWN\n", "DEBUG:KEY UP\n", "DEBUG:LEG UP\n",
                                       "DEBUG:LEG DOWN\n", "DEBUG:KEY DOWN\n", "DEBUG:KEY UP\n", "DEBUG:PROGRAM END"}),
              "")
        << run.out;
}

// The same walk with the template's detector: the weak walk never presses, and the walk's W up
// comes prsKeyTime after the closing step's lift.
TEST(SimulatedProgram, TemplateDetectorMissesTheWeakWalkAndHoldsOnAfterTheLastStep) {
    const Walk walk = makeWalk();
    Sandbox box;
    const RunResult run = runWith(box, walk, std::nullopt);
    EXPECT_RUN(run, 0);
    const std::vector<KeyEvent> events = wEvents(run.trace);
    ASSERT_EQ(events.size(), 2u) << run.out;
    const std::int64_t closingStep = deliveredAt(run.trace, walk.lastStrongSwing);
    ASSERT_GE(closingStep, 0);
    EXPECT_GE(events[1].t - closingStep, 1500);
}

// The controller goes quiet halfway through a step of a walk, the leg up: W comes up, or the
// virtual gamepad's stick sets off back to the centre, prsKeyTime after the last report, long
// before the reports come back.
TEST(SimulatedProgram, AdaptiveDetectionLetsUpOnTimeWhenTheControllerGoesQuietDuringALift) {
    for (const int gamepadMode : {0, 1}) {
        SCOPED_TRACE("gamepadMode " + std::to_string(gamepadMode));
        std::vector<int> swings;
        strides(swings, 3, 2800, 1400, 1000);
        halfSine(swings, 2800, 360);
        swings.resize(swings.size() - 12);  // the last step's swing up to its peak
        const int lastReport = conversionReports + static_cast<int>(swings.size()) - 1;
        std::string text = sim::leftJoyCon() + "interval 0\n" + sim::switchOn() + "report\ninterval 15\n";
        for (int swing : swings) text += "report swing=" + std::to_string(swing) + "\n";
        text += "wait 8000\nreport count=20\ninterval 0\n" + sim::srHold();
        Sandbox box;
        box.writeFile("setting.cfg",
                      SettingsFile{.prsKeyTime = 1000, .adaptiveDetection = 1, .gamepadMode = gamepadMode}.text());
        box.writeScenario(text);
        const RunResult run = box.run(Program::simulated);
        EXPECT_RUN(run, 0);
        const Trace& trace = run.trace;
        const std::int64_t quietFrom = deliveredAt(trace, lastReport);
        ASSERT_GE(quietFrom, 0);
        // W's key-up, or the stick back at the centre stickRampMs after it set off.
        std::optional<TraceLine> letUp;
        for (std::size_t i = position(trace.delivery(lastReport)); i < trace.lines.size() && !letUp; ++i) {
            const TraceLine& line = trace.lines[i];
            if (line.kind == "sendinput" && line.named("flags") == "0x2") letUp = line;
            if (line.kind == "gamepad" && line.fields.size() == 2 && line.fields[1] == "0") letUp = line;
        }
        ASSERT_TRUE(letUp.has_value());
        EXPECT_EQ(letUp->kind, gamepadMode == 1 ? "gamepad" : "sendinput");
        const std::int64_t ramp = gamepadMode == 1 ? stickRampMs : 0;
        EXPECT_GE(letUp->t - quietFrom, 1000 + ramp);
        EXPECT_LE(letUp->t - quietFrom, 1030 + ramp);
        EXPECT_LT(letUp->t, deliveredAt(trace, lastReport + 1));
    }
}

}  // namespace
}  // namespace e2e
