#include "walk.hpp"

#include <cmath>
#include <cstring>
#include <numbers>

namespace bench {

namespace {

// A bout of walking (about 10 s) and then standing still long enough (3 s) for the key to come up.
constexpr std::uint64_t boutReports = 667;
constexpr std::uint64_t standReports = 200;
constexpr double strideAmplitude = 6000.0;
constexpr int noiseAmplitude = 300;

// A small deterministic noise from the report's number (a hash, not a sequence, so that any
// report can be made on its own).
int noise(std::uint64_t n) {
    std::uint64_t x = n * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    // The remainder runs from 0 to 600, so the noise lies between -300 and 300.
    return static_cast<int>(x % (2 * noiseAmplitude + 1)) - noiseAmplitude;
}

std::int16_t clampSwing(double swing) {
    if (swing > 32767.0) return 32767;
    if (swing < -32768.0) return -32768;
    return static_cast<std::int16_t>(swing);
}

std::int16_t walkSwing(const Walk& walk, std::uint64_t n) {
    if (walk.pattern == WalkPattern::lifts) return n % walk.liftEvery == 0 ? liftSwing : 0;
    return strideSwing(n);
}

}  // namespace

std::uint64_t reportCount(const Walk& walk) {
    if (walk.pattern == WalkPattern::none) return holdLength;
    return holdLength + 1 + walk.walkReports + holdLength;
}

ReportBuffer walkReport(const Walk& walk, std::uint64_t index) {
    if (walk.pattern == WalkPattern::none) return encodeInputReport(buttonSr, 0);
    if (index < holdLength) return encodeInputReport(buttonSl, 0);
    if (index == holdLength) return encodeInputReport(0, 0);  // SL let go
    const std::uint64_t n = index - holdLength - 1;
    if (n < walk.walkReports) return encodeInputReport(0, walkSwing(walk, n));
    return encodeInputReport(buttonSr, 0);
}

ReportBuffer rightWalkReport(const Walk& walk, std::uint64_t index) {
    constexpr ReportReading right{JoyCon::right, false};
    if (walk.pattern == WalkPattern::none || index <= holdLength) return encodeInputReport(right, 0, 0);
    const std::uint64_t n = index - holdLength - 1;
    if (n >= walk.walkReports) return encodeInputReport(right, 0, 0);
    const std::uint64_t shifted = walk.pattern == WalkPattern::strides ? n + strideReports / 2 : n;
    return encodeInputReport(right, 0, walkSwing(walk, shifted));
}

std::int16_t strideSwing(std::uint64_t n) {
    const std::uint64_t inBout = n % (boutReports + standReports);
    if (inBout >= boutReports) return static_cast<std::int16_t>(noise(n));
    // The phase counts from the start of the bout, so each bout begins at phase 0 although 667 is
    // no multiple of 60; report 15 is at the crest, near 6000.
    const double phase = 2.0 * std::numbers::pi * static_cast<double>(inBout % strideReports) / strideReports;
    return clampSwing(strideAmplitude * std::sin(phase) + noise(n));
}

std::uint64_t walkReportsFor(WalkPattern pattern, std::uint64_t milliseconds, std::uint64_t intervalMs) {
    const Walk empty{pattern, 0};
    const std::uint64_t all = intervalMs == 0 ? 0 : milliseconds / intervalMs;
    const std::uint64_t frame = reportCount(empty);
    // The holds and the release count towards the time: 10000 ms at 15 ms is 666 reports, less 203
    // leaves 463. A time too short for them gives 0, not an unsigned wrap.
    return all > frame ? all - frame : 0;
}

bool parseWalkPattern(const char* name, WalkPattern& pattern) {
    if (std::strcmp(name, "strides") == 0) pattern = WalkPattern::strides;
    else if (std::strcmp(name, "lifts") == 0) pattern = WalkPattern::lifts;
    else if (std::strcmp(name, "none") == 0) pattern = WalkPattern::none;
    else return false;
    return true;
}

}  // namespace bench
