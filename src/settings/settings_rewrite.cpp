#include "settings/settings_rewrite.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/text_file.hpp"
#include "settings/settings_parser.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

ParseResult<Settings> parseDisk(const Bytes& disk) { return parseSettings(platform::fromDiskLineEnds(disk)); }

// The file's own line end: CR LF when it has one, as the program writes the file, LF when it has
// LF alone, CR LF for a file without any line end.
std::string_view lineEndOf(std::span<const std::uint8_t> disk) {
    const auto lf = std::find(disk.begin(), disk.end(), '\n');
    if (lf == disk.end() || (lf != disk.begin() && *(lf - 1) == '\r')) return "\r\n";
    return "\n";
}

bool startsWith(const Bytes& disk, std::size_t at, std::string_view text) {
    if (disk.size() - at < text.size()) return false;
    return std::equal(text.begin(), text.end(), disk.begin() + static_cast<std::ptrdiff_t>(at));
}

// The start of the last line that begins with the key and one space, as the reader matches it;
// the reader takes the last such line's value. None when no line does.
std::optional<std::size_t> lastKeyLine(const Bytes& disk, std::string_view key) {
    const std::string prefix = std::string(key) + ' ';
    std::optional<std::size_t> found;
    for (std::size_t line = 0; line < disk.size();) {
        if (startsWith(disk, line, prefix)) found = line;
        const auto lf = std::find(disk.begin() + static_cast<std::ptrdiff_t>(line), disk.end(), '\n');
        line = static_cast<std::size_t>(lf - disk.begin()) + 1;
    }
    return found;
}

// The digits of the line's value (after the spaces and '=' that follow the key) replaced.
void replaceValue(Bytes& disk, std::size_t line, const SettingsValue& value) {
    std::size_t start = line + value.key.size() + 1;
    while (start < disk.size() && (disk[start] == ' ' || disk[start] == '=')) ++start;
    std::size_t end = start;
    while (end < disk.size() && disk[end] >= '0' && disk[end] <= '9') ++end;
    const std::string digits = std::to_string(value.value);
    disk.erase(disk.begin() + static_cast<std::ptrdiff_t>(start), disk.begin() + static_cast<std::ptrdiff_t>(end));
    disk.insert(disk.begin() + static_cast<std::ptrdiff_t>(start), digits.begin(), digits.end());
}

void appendLine(Bytes& disk, const SettingsValue& value, std::string_view lineEnd) {
    if (!disk.empty() && disk.back() != '\n') disk.insert(disk.end(), lineEnd.begin(), lineEnd.end());
    const std::string line = std::string(value.key) + " = " + std::to_string(value.value);
    disk.insert(disk.end(), line.begin(), line.end());
    disk.insert(disk.end(), lineEnd.begin(), lineEnd.end());
}

// Each value in the line that the reader takes it from, or appended when `inPlace` is false or
// the key has no line.
Bytes withValues(std::span<const std::uint8_t> original, std::span<const SettingsValue> values, bool inPlace) {
    Bytes disk(original.begin(), original.end());
    const std::string_view lineEnd = lineEndOf(original);
    for (const SettingsValue& value : values) {
        const std::optional<std::size_t> line = inPlace ? lastKeyLine(disk, value.key) : std::nullopt;
        if (line) {
            replaceValue(disk, *line, value);
        } else {
            appendLine(disk, value, lineEnd);
        }
    }
    return disk;
}

static_assert(std::has_unique_object_representations_v<Settings>, "Settings compare byte for byte");

// Read back, the new bytes give the old settings with exactly the new values put in.
bool readsAs(const Bytes& disk, const Settings& expected) {
    const ParseResult<Settings> parse = parseDisk(disk);
    return parse.ok && std::memcmp(&parse.value, &expected, sizeof expected) == 0;
}

}  // namespace

std::optional<Bytes> rewriteSettings(std::span<const std::uint8_t> disk, std::span<const SettingsValue> values) {
    const ParseResult<Settings> before = parseDisk(Bytes(disk.begin(), disk.end()));
    if (!before.ok) return std::nullopt;
    Settings expected = before.value;
    for (const SettingsValue& value : values) expected.*value.field = value.value;
    // A line that the reader would join to a comment before it is no place for a value: then
    // every value goes to a line of its own at the end. Behind a byte that ends reading, neither
    // would be read.
    Bytes rewritten = withValues(disk, values, true);
    if (readsAs(rewritten, expected)) return rewritten;
    rewritten = withValues(disk, values, false);
    if (readsAs(rewritten, expected)) return rewritten;
    return std::nullopt;
}
