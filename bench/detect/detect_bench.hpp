#pragma once

// stepwright-detect-bench: replays recorded leg motion through the detector and scores what the
// keys did against the recordings' activity labels.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench_report.hpp"
#include "detection.hpp"
#include "gait_pack.hpp"

namespace detectBench {

struct BenchOptions {
    Settings settings;             // the template's, with the values given on the command line
    std::string jsonPath;          // empty: no JSON
    ReplayAdvice advice;           // the replay's suggestions applied per recording
    std::vector<std::filesystem::path> packs;
    bool events = false;           // list every start and end of walking under the table
    bool calibrated = false;       // each participant's settings from a calibration on their own recordings
    bool calibrationLeftOut = false;  // the given settings, on the reports that --calibrated scores
    bool help = false;
    // A recording of both thighs: replayed through the two-leg rules (both), or one of its legs
    // through the one-leg detector.
    enum class Legs { both, left, right } legs = Legs::both;
    std::uint32_t skewMs = 0;      // the right leg's reports this much after the left's (0 to 15)
    bool flipLeft = false;         // the leg's recorded swing read the other way
    bool flipRight = false;
};

struct BenchOptionsParse {
    bool ok = false;
    BenchOptions options;
    std::string error;
};

// `arguments` without the program name. "--name value" and "--name=value" alike.
BenchOptionsParse parseBenchOptions(std::span<const std::string_view> arguments);

// The swing read the other way when `invert` is not 0 (a flipped -32768 reads 32767).
std::vector<std::int16_t> signedSwing(std::span<const std::int16_t> swing, std::int32_t invert);

// The detection the options ask for. A detection mode of the command line is chosen here.
Detection chooseDetection(const BenchOptions& options);

// Every recording replayed and scored.
BenchResult runBench(std::span<const GaitRecording> pack, const Detection& detection, const Settings& given,
                     const BenchOptions& options = {});

// The whole tool: the table on `out`, errors on `err`; the exit status.
int detectBenchMain(std::span<const std::string_view> arguments, std::FILE* out, std::FILE* err);

extern const std::string_view detectBenchHelp;

}  // namespace detectBench
