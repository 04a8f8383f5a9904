#include "settings/settings_parser.hpp"

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_texts.hpp"

namespace {

// 89 bytes of text and the line feed.
constexpr std::size_t maxLineBytes = 90;
// Stands in for a completed line's line feed. A 0xFF read outside a comment ends reading, so
// the mark never stands for a byte of the file.
constexpr std::uint8_t lineEndMark = 0xFF;

constexpr std::int32_t unbounded = std::numeric_limits<std::int32_t>::max();

struct Key {
    std::string_view prefix;  // the key's name and exactly one space
    std::int32_t Settings::*field;
    std::int32_t largest;     // a greater value, or one that does not fit the field, is refused
    std::string_view incorrectValue;
};

// Tested in this order; no prefix begins another, so a line matches at most one entry.
constexpr std::array<Key, 16> keyTable = {{
    {"prsKeyTime ", &Settings::prsKeyTime, unbounded, settingsTexts::incorrectPrsKeyTime},
    {"upArrowMode ", &Settings::upArrowMode, unbounded, settingsTexts::incorrectUpArrowMode},
    {"legUpThreshold ", &Settings::legUpThreshold, unbounded, settingsTexts::incorrectLegUpThreshold},
    {"debugDisplay ", &Settings::debugDisplay, 1, settingsTexts::incorrectDebugDisplay},
    {"debugLog ", &Settings::debugLog, 2, settingsTexts::incorrectDebugLog},
    {"runKeyTime ", &Settings::runKeyTime, unbounded, settingsTexts::incorrectRunKeyTime},
    // Not in the template: a file without them keeps the behaviour of files written before them.
    {"autoReconnect ", &Settings::autoReconnect, 1, settingsTexts::incorrectAutoReconnect},
    {"adaptiveDetection ", &Settings::adaptiveDetection, 1, settingsTexts::incorrectAdaptiveDetection},
    {"scanCodeMode ", &Settings::scanCodeMode, 2, settingsTexts::incorrectScanCodeMode},
    {"gamepadMode ", &Settings::gamepadMode, 1, settingsTexts::incorrectGamepadMode},
    {"gamepadWalkStride ", &Settings::gamepadWalkStride, unbounded, settingsTexts::incorrectGamepadWalkStride},
    {"gamepadRunStride ", &Settings::gamepadRunStride, unbounded, settingsTexts::incorrectGamepadRunStride},
    {"rumble ", &Settings::rumble, 1, settingsTexts::incorrectRumble},
    {"joyConMode ", &Settings::joyConMode, 2, settingsTexts::incorrectJoyConMode},
    {"invertLeftSwing ", &Settings::invertLeftSwing, 1, settingsTexts::incorrectInvertLeftSwing},
    {"invertRightSwing ", &Settings::invertRightSwing, 1, settingsTexts::incorrectInvertRightSwing},
}};

using Failure = std::optional<std::string_view>;

bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// Compares byte by byte and stops at the first difference, at the mark at the latest.
// Returns the first byte after the prefix, or nullptr.
const std::uint8_t* afterPrefix(const std::uint8_t* line, std::string_view prefix) {
    for (char expected : prefix) {
        if (*line != static_cast<std::uint8_t>(expected)) return nullptr;
        ++line;
    }
    return line;
}

// Spaces and '=' in any number, then nothing (the value 0) or digits alone up to the mark.
// The digits are all read before the value is judged, so a stray byte after a value too large
// is still a parse error; the value never grows past the field's range.
Failure scanValue(const std::uint8_t* value, const Key& key, Settings& settings) {
    while (*value == ' ' || *value == '=') ++value;
    std::int32_t result = 0;
    bool fits = true;
    for (; *value != lineEndMark; ++value) {
        if (!isDigit(*value)) return settingsTexts::parseError;
        const std::int32_t digit = *value - '0';
        if (result > (unbounded - digit) / 10) fits = false;
        if (fits) result = result * 10 + digit;
    }
    if (!fits || result > key.largest) return key.incorrectValue;
    settings.*key.field = result;
    return std::nullopt;
}

Failure matchLine(const std::uint8_t* line, Settings& settings) {
    for (const Key& key : keyTable) {
        if (const std::uint8_t* value = afterPrefix(line, key.prefix)) return scanValue(value, key, settings);
    }
    return std::nullopt;  // no key: ignored without message
}

// The byte reader: collects a line, leaving out comments, and matches it at its line feed.
class LineReader {
public:
    // False once reading ends: at a 0xFF outside a comment, or on a failure.
    bool take(std::uint8_t byte) {
        if (inComment_) {
            inComment_ = byte != '\n';  // the comment's line feed is not stored: the line goes on
            return true;
        }
        if (byte == lineEndMark) return false;
        if (byte == '#') {
            inComment_ = true;
            return true;
        }
        return store(byte);
    }

    const Settings& settings() const { return settings_; }
    const Failure& failure() const { return failure_; }

private:
    bool store(std::uint8_t byte) {
        if (count_ == maxLineBytes) {
            failure_ = settingsTexts::lineTooLong;
            return false;
        }
        line_[count_++] = byte;
        if (byte != '\n') return true;
        line_[count_ - 1] = lineEndMark;
        count_ = 0;
        failure_ = matchLine(line_.data(), settings_);
        return !failure_;
    }

    std::array<std::uint8_t, maxLineBytes> line_{};
    std::size_t count_ = 0;  // bytes stored since the last completed line
    bool inComment_ = false;
    Settings settings_;
    Failure failure_;
};

// The two strides of the stick, each as set or its default: the running one must be the shorter.
// A file that sets the running stride is told about it, one that sets only the walking one about that.
Failure checkStrides(const Settings& settings) {
    if (stickRunStride(settings) < stickWalkStride(settings)) return std::nullopt;
    if (settings.gamepadRunStride == 0) return settingsTexts::incorrectGamepadWalkStride;
    return settingsTexts::incorrectGamepadRunStride;
}

}  // namespace

ParseResult<Settings> parseSettings(std::span<const std::uint8_t> text) {
    LineReader reader;
    for (std::uint8_t byte : text) {
        if (!reader.take(byte)) break;
    }
    // What was collected after the last completed line is dropped.
    if (reader.failure()) return ParseResult<Settings>::failure(std::string(*reader.failure()));
    if (const Failure strides = checkStrides(reader.settings())) return ParseResult<Settings>::failure(std::string(*strides));
    return ParseResult<Settings>::success(reader.settings());
}
