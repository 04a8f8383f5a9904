#pragma once

// The command line of stepwright-replay.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "parsing/parse_result.hpp"

struct ReplayOptions {
    std::optional<std::int32_t> legUpThreshold;  // given on the command line
    std::optional<std::int32_t> prsKeyTime;      // given on the command line
    std::optional<std::int32_t> runKeyTime;      // given on the command line
    std::optional<std::int32_t> adaptiveDetection;  // given on the command line: 0 or 1
    std::optional<std::int32_t> gamepadMode;        // given on the command line: 0 or 1
    std::uint32_t interval = 15;                 // milliseconds between reports (Bluetooth)
    std::string svgPath;                         // empty: no picture
    std::string logPath = "stepwright.log";
    bool help = false;
};

// `arguments` without the program name. "--name value" and "--name=value" alike. No line is
// named when they are refused.
ParseResult<ReplayOptions> parseOptions(std::span<const std::string_view> arguments);

extern const std::string_view replayHelp;
