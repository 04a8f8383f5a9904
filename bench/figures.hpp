#pragma once

// Small statistics over the samples of the runs, and the one figure read back from Google
// Benchmark's JSON output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Nearest-rank percentiles, in milliseconds.
struct Spread {
    std::size_t count = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};
Spread spreadOfNanoseconds(std::vector<std::int64_t> samples);

double median(std::vector<double> samples);

// The CPU time per iteration, in nanoseconds, of the benchmark of this exact name.
std::optional<double> benchmarkNanoseconds(std::string_view json, std::string_view name);

// "0.523 ms" with `decimals` digits; "1,234" for counts.
std::string milliseconds(double value, int decimals);
std::string withThousands(std::uint64_t value);

}  // namespace bench
