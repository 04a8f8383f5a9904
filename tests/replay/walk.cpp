#include "replay/walk.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double intervalSeconds = 0.015;
constexpr double gyroDegreesPerUnit = 0.061;  // +-2000 dps full scale
constexpr double gravity = 4096;              // accelerometer units per g at +-8 g
constexpr double sampleSeconds = 0.005;       // the three motion samples of a report

// splitmix64, and normal deviates from it by Box-Muller: the same on every platform's integers.
struct Noise {
    std::uint64_t state;
    double deviation;

    double uniform() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return (static_cast<double>(z >> 11) + 0.5) / 9007199254740992.0;
    }
    double normal() {
        if (deviation == 0) return 0;
        return deviation * std::sqrt(-2 * std::log(uniform())) * std::cos(2 * std::numbers::pi * uniform());
    }
};

double halfSine(double t, double length) { return std::sin(std::numbers::pi * t / length); }

// legSwing of one step, `t` seconds after its start.
double stepSwing(double t, double amplitude) {
    if (t < 0) return 0;
    if (t < liftSeconds) return amplitude * halfSine(t, liftSeconds);
    t -= liftSeconds;
    if (t < lowerSeconds) return -0.85 * amplitude * halfSine(t, lowerSeconds);
    t -= lowerSeconds;
    if (t < reboundSeconds) return 0.07 * amplitude * halfSine(t, reboundSeconds);
    return 0;
}

// The leg's motion as a function of time: the sum of the planned steps and the sways.
struct Motion {
    struct Step {
        double start;
        double amplitude;
    };
    struct Sway {
        double start;
        double end;
        double amplitude;
    };
    std::vector<Step> steps;
    std::vector<Sway> sways;

    double swing(double t) const {
        double value = 0;
        for (const Step& step : steps)
            if (t >= step.start && t < step.start + liftSeconds + lowerSeconds + reboundSeconds)
                value += stepSwing(t - step.start, step.amplitude);
        for (const Sway& sway : sways)
            if (t >= sway.start && t < sway.end) value += sway.amplitude * std::sin(2 * std::numbers::pi * 0.4 * t);
        return value;
    }
};

std::int16_t toInt16(double value) {
    return static_cast<std::int16_t>(std::clamp(std::lround(value), -32768l, 32767l));
}

void put16(ReportBuffer& buffer, std::size_t at, std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    // Byte 48 lies beyond the 48 bytes read from the device: the last byte is cut, as in a log.
    if (at < inputReadLength) buffer[at] = static_cast<std::uint8_t>(bits & 0xFF);
    if (at + 1 < inputReadLength) buffer[at + 1] = static_cast<std::uint8_t>(bits >> 8);
}

// Bytes 0-47 of a standard full input report of the left Joy-Con.
ReportBuffer reportBytes(std::size_t index, std::uint8_t buttons, const Motion& motion, double& angle, Noise& noise) {
    ReportBuffer buffer = encodeInputReport(buttons, 0);  // left buttons: SR 0x10, SL 0x20
    buffer[1] = static_cast<std::uint8_t>(index * 3);      // the controller's timer, 5 ms a count
    buffer[2] = 0x8E;                                      // battery full, Joy-Con (L) on Bluetooth
    // Left stick at rest near its centre: two 12-bit values in three bytes.
    const auto stickX = static_cast<unsigned>(2040 + static_cast<int>(noise.uniform() * 8));
    const auto stickY = static_cast<unsigned>(2110 + static_cast<int>(noise.uniform() * 8));
    buffer[6] = static_cast<std::uint8_t>(stickX & 0xFF);
    buffer[7] = static_cast<std::uint8_t>((stickX >> 8) | ((stickY & 0x0F) << 4));
    buffer[8] = static_cast<std::uint8_t>(stickY >> 4);
    buffer[12] = 0x80;  // vibrator input report
    for (std::size_t sample = 0; sample < 3; ++sample) {
        const double t = static_cast<double>(index) * intervalSeconds + static_cast<double>(sample) * sampleSeconds;
        // Bytes 21-22, the second gyroscope axis of the first sample, are the legSwing.
        const double swing = motion.swing(t) + 6 + noise.normal();
        angle += swing * gyroDegreesPerUnit * sampleSeconds * std::numbers::pi / 180;
        const std::size_t at = 13 + 12 * sample;
        put16(buffer, at, toInt16(-gravity * std::cos(angle) + noise.normal()));
        put16(buffer, at + 2, toInt16(310 + noise.normal()));
        put16(buffer, at + 4, toInt16(gravity * std::sin(angle) + noise.normal()));
        put16(buffer, at + 6, toInt16(0.12 * swing - 9 + noise.normal()));
        put16(buffer, at + 8, toInt16(swing));
        put16(buffer, at + 10, toInt16(-0.08 * swing + 4 + noise.normal()));
    }
    return buffer;
}

}  // namespace

Walk generateWalk(const WalkPlan& plan) {
    Walk walk;
    Motion motion;
    std::vector<std::uint8_t> buttons;
    double t = 0;
    auto reportAt = [](double seconds) { return static_cast<std::size_t>(std::lround(seconds / intervalSeconds)); };
    for (const WalkSegment& segment : plan.segments) {
        const double start = t;
        for (const PlannedStep& step : segment.steps) {
            const std::size_t first = reportAt(t);
            motion.steps.push_back({static_cast<double>(first) * intervalSeconds, step.amplitude});
            walk.steps.push_back({first, reportAt(static_cast<double>(first) * intervalSeconds + liftSeconds / 2),
                                  step.amplitude});
            t = static_cast<double>(first) * intervalSeconds + step.period;
        }
        t += static_cast<double>(segment.standReports) * intervalSeconds;
        if (segment.sway != 0) motion.sways.push_back({start, t, segment.sway});
        buttons.resize(reportAt(t), 0);
        std::fill(buttons.begin() + static_cast<std::ptrdiff_t>(reportAt(start)), buttons.end(), segment.buttons);
    }
    Noise noise{plan.seed, plan.noise};
    double angle = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        walk.reports.push_back(decodeInputReport(reportBytes(i, buttons[i], motion, angle, noise)));
    return walk;
}

WalkPlan exampleWalkPlan() {
    WalkPlan plan;
    plan.noise = 22;
    plan.seed = 20250514;
    auto steps = [](std::initializer_list<double> amplitudes, double period) {
        std::vector<PlannedStep> planned;
        double jitter = 0.03;
        for (double amplitude : amplitudes) {
            planned.push_back({period + jitter, amplitude});
            jitter = -jitter * 0.7;
        }
        return planned;
    };
    plan.segments = {
        {70, 0, 0, {}},                      // standing still after the start
        {112, buttonSl, 0, {}},              // SL held: conversion on
        {60, 0, 0, {}},
        {0, 0, 0, steps({4300, 4650, 3900, 4400, 5100, 4200, 4700, 3800, 4500, 4350}, 0.86)},
        {40, 0, 0, {}},
        {220, 0, 260, {}},                   // a pause, swaying a little
        {0, 0, 0, steps({3600, 4100, 1750, 3900, 4300, 4450, 1900, 4000, 3700}, 0.82)},
        {150, 0, 0, {}},
        {101, buttonSr, 0, {}},              // SR held: the program ends at the 101st report
    };
    return plan;
}

WalkPlan exampleJogPlan() {
    WalkPlan plan;
    plan.noise = 22;
    plan.seed = 20250515;
    auto strides = [](std::size_t count, double period, double amplitude) {
        std::vector<PlannedStep> planned;
        double jitter = 0.02;
        for (std::size_t i = 0; i < count; ++i) {
            planned.push_back({period + jitter, amplitude + 400 * jitter / 0.02});
            jitter = -jitter * 0.8;
        }
        return planned;
    };
    auto joined = [](std::initializer_list<std::vector<PlannedStep>> parts) {
        std::vector<PlannedStep> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    plan.segments = {
        {40, 0, 0, {}},
        {112, buttonSl, 0, {}},  // SL held: conversion on
        {40, 0, 0, {}},
        {0, 0, 0, joined({strides(5, 0.95, 4200), strides(9, 0.62, 5600), strides(5, 0.94, 4300)})},
        {70, 0, 0, {}},
        {101, buttonSr, 0, {}},  // SR held: the program ends at the 101st report
    };
    return plan;
}

std::string runHeaderText(const std::string& date) { return "\n\n" + date + "\n"; }

std::string rawPacketLine(const InputReport& report) {
    std::string line;
    for (std::uint8_t byte : report.buffer) line += std::to_string(byte) + "\t";
    return line + "\n";
}

std::string rawLogText(const std::string& date, const std::vector<InputReport>& reports) {
    std::string text = runHeaderText(date);
    for (const InputReport& report : reports) text += rawPacketLine(report);
    return text;
}
