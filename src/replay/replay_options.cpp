/*
 * Turns the command line into ReplayOptions, or into the message for the first argument that is
 * refused. parseOptions walks the arguments once, splits off a value written with an equals sign,
 * and otherwise takes the next argument as the value. The value then goes to setValue, which
 * checks its range and stores it. Options that are not given stay empty, so the caller can tell
 * them from a given 0. When an option is repeated, the last one wins.
 */
#include "replay/replay_options.hpp"

#include <limits>

namespace {

// The message in setValue spells this limit out, so the two must change together.
constexpr std::uint32_t largestInterval = 60000;

// Plain decimal digits, as "setting.cfg" takes them, up to the largest signed 32-bit value.
std::optional<std::int64_t> parseCount(std::string_view text, std::int64_t largest) {
    // Without this test an empty value, as in "--interval=", would pass as 0.
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Testing after each digit keeps value at or below largest before the next multiplication.
        // With the 32-bit limit that is at most 2147483647 * 10 + 9, which fits in 64 bits, so a
        // long row of digits is refused instead of overflowing.
        if (value > largest) return std::nullopt;
    }
    return value;
}

struct Argument {
    std::string_view name;
    std::optional<std::string_view> value;  // from "--name=value"
};

// Splits at the first equals sign, so "--svg=a=b.svg" names the file "a=b.svg". Without the
// leading "--" the argument stays whole, and a log file may have an equals sign in its name.
Argument splitArgument(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    if (argument.substr(0, 2) != "--" || equals == std::string_view::npos) return {argument, std::nullopt};
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// A name added here needs its own branch in setValue, where a name not matched falls through to
// runKeyTime.
bool isValueOption(std::string_view name) {
    return name == "--legUpThreshold" || name == "--prsKeyTime" || name == "--runKeyTime" || name == "--interval" ||
           name == "--svg" || name == "--adaptiveDetection" || name == "--gamepadMode";
}

// Returns the error message, or an empty string once the value is stored.
std::string setValue(ReplayOptions& options, std::string_view name, std::string_view value) {
    constexpr std::int64_t largestSetting = std::numeric_limits<std::int32_t>::max();
    if (name == "--svg") {
        if (value.empty()) return "--svg needs a file name";
        options.svgPath = std::string(value);
        return {};
    }
    if (name == "--interval") {
        const auto interval = parseCount(value, largestInterval);
        if (!interval || *interval < 1)
            return "--interval takes milliseconds from 1 to 60000, not \"" + std::string(value) + "\"";
        options.interval = static_cast<std::uint32_t>(*interval);
        return {};
    }
    if (name == "--adaptiveDetection") {
        const auto mode = parseCount(value, 1);
        if (!mode) return "--adaptiveDetection takes 0 or 1, not \"" + std::string(value) + "\"";
        options.adaptiveDetection = static_cast<std::int32_t>(*mode);
        return {};
    }
    if (name == "--gamepadMode") {
        const auto mode = parseCount(value, 1);
        if (!mode) return "--gamepadMode takes 0 or 1, not \"" + std::string(value) + "\"";
        options.gamepadMode = static_cast<std::int32_t>(*mode);
        return {};
    }
    const auto number = parseCount(value, largestSetting);
    if (!number)
        return std::string(name) + " takes a number from 0 to 2147483647, not \"" + std::string(value) + "\"";
    std::optional<std::int32_t>& setting = name == "--legUpThreshold" ? options.legUpThreshold
                                           : name == "--prsKeyTime"   ? options.prsKeyTime
                                                                      : options.runKeyTime;
    setting = static_cast<std::int32_t>(*number);
    return {};
}

}  // namespace

ParseResult<ReplayOptions> parseOptions(std::span<const std::string_view> arguments) {
    using Parse = ParseResult<ReplayOptions>;
    ReplayOptions options;
    bool logGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Argument argument = splitArgument(arguments[i]);
        if (argument.name == "--help" || argument.name == "-h") {
            // Parsing goes on after this, so a wrong argument later in the line is still refused.
            options.help = true;
            continue;
        }
        if (isValueOption(argument.name)) {
            std::string_view value;
            if (argument.value) {
                value = *argument.value;
            } else if (i + 1 < arguments.size()) {
                // The next argument is consumed whatever it looks like, so "--interval -5" gets
                // the message about the range and not one about an unknown option.
                value = arguments[++i];
            } else {
                return Parse::failure(std::string(argument.name) + " needs a value");
            }
            std::string error = setValue(options, argument.name, value);
            if (!error.empty()) return Parse::failure(std::move(error));
            continue;
        }
        // A lone "-" is not an option; it passes on as the log's name.
        if (argument.name.size() > 1 && argument.name[0] == '-')
            return Parse::failure("unknown option " + std::string(arguments[i]));
        if (logGiven) return Parse::failure("one log file only, not also " + std::string(arguments[i]));
        options.logPath = std::string(arguments[i]);
        logGiven = true;
    }
    return Parse::success(std::move(options));
}
