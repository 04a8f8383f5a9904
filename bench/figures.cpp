/*
 * Turns run samples into summary figures and text, and finds a benchmark's CPU time in JSON by
 * searching the text instead of parsing it. Nanosecond samples are sorted first, then read by rank
 * and converted to milliseconds. The JSON lookup relies on Google Benchmark's layout: the name
 * comes before the time and its unit in the same object.
 */
#include "figures.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

double toMilliseconds(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

// The value at this nearest rank (share of 1 is the maximum) of sorted samples.
std::int64_t atRank(const std::vector<std::int64_t>& sorted, double share) {
    // Adding 0.999999 before truncating rounds up: a share of 0.5 over 5 samples gives 3.499999,
    // so rank 3 and index 2. The clamp needs at least one sample.
    const auto rank = static_cast<std::size_t>(share * static_cast<double>(sorted.size()) + 0.999999);
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// The number after `"key":` from `from` on, within the same JSON object.
std::optional<std::string_view> fieldAfter(std::string_view json, std::size_t from, std::string_view key) {
    const std::size_t end = json.find('}', from);
    const std::size_t at = json.find("\"" + std::string(key) + "\":", from);
    if (at == std::string_view::npos || at > end) return std::nullopt;
    // Steps over the key, its two quotes and the colon: 8 + 3 characters for cpu_time.
    std::size_t value = at + key.size() + 3;
    while (value < json.size() && (json[value] == ' ' || json[value] == '"')) ++value;
    std::size_t stop = value;
    while (stop < json.size() && json[stop] != ',' && json[stop] != '"' && json[stop] != '\n') ++stop;
    return json.substr(value, stop - value);
}

}  // namespace

Spread spreadOfNanoseconds(std::vector<std::int64_t> samples) {
    Spread spread;
    spread.count = samples.size();
    if (samples.empty()) return spread;
    std::sort(samples.begin(), samples.end());
    spread.p50 = toMilliseconds(atRank(samples, 0.5));
    spread.p99 = toMilliseconds(atRank(samples, 0.99));
    spread.max = toMilliseconds(samples.back());
    return spread;
}

double median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

std::optional<double> benchmarkNanoseconds(std::string_view json, std::string_view name) {
    // The closing quote and comma keep a name from matching a longer one that starts with it.
    const std::string key = "\"name\": \"" + std::string(name) + "\",";
    const std::size_t at = json.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const std::optional<std::string_view> time = fieldAfter(json, at, "cpu_time");
    const std::optional<std::string_view> unit = fieldAfter(json, at, "time_unit");
    if (!time || !unit) return std::nullopt;
    const double value = std::strtod(std::string(*time).c_str(), nullptr);
    if (*unit == "ns") return value;
    if (*unit == "us") return value * 1e3;
    if (*unit == "ms") return value * 1e6;
    if (*unit == "s") return value * 1e9;
    return std::nullopt;
}

std::string milliseconds(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f ms", decimals, value);
    return text;
}

std::string withThousands(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so positions still to come don't shift: 1234567 becomes 1234,567, then
    // 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

}  // namespace bench
