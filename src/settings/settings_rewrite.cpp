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

// How far the reader gets. `lastRead`: after its last completed line's line feed (not a
// comment's, which joins the next line to it). `stopLine`: the start of the line where reading
// ends, at a 0xFF outside a comment or at the end of the file. What follows `lastRead` (a last line
// without a line end, comments, whatever is behind the 0xFF) is never taken as a line.
struct ReadExtent {
    std::size_t lastRead = 0;
    std::size_t stopLine = 0;
};

ReadExtent readExtent(std::span<const std::uint8_t> disk) {
    ReadExtent extent;
    bool inComment = false;
    for (std::size_t at = 0; at < disk.size(); ++at) {
        const std::uint8_t byte = disk[at];
        if (byte == '\n') extent.stopLine = at + 1;
        if (inComment) {
            inComment = byte != '\n';
        } else if (byte == 0xFF) {
            break;
        } else if (byte == '#') {
            inComment = true;
        } else if (byte == '\n') {
            extent.lastRead = at + 1;
        }
    }
    return extent;
}

// The start of the last line before `end` that begins with the key and one space, as the reader
// matches it; the reader takes the last such line's value. None when no line does.
std::optional<std::size_t> lastKeyLine(const Bytes& disk, std::string_view key, std::size_t end) {
    const std::string prefix = std::string(key) + ' ';
    std::optional<std::size_t> found;
    for (std::size_t line = 0; line < end;) {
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

// A line of its own at `at`, which is the end of the file or the start of a line; at the end, a
// last line without a line end gets one first. Returns where the next line goes.
std::size_t insertLine(Bytes& disk, std::size_t at, const SettingsValue& value, std::string_view lineEnd) {
    std::string line = std::string(value.key) + " = " + std::to_string(value.value) + std::string(lineEnd);
    if (at == disk.size() && at != 0 && disk.back() != '\n') line.insert(0, lineEnd);
    disk.insert(disk.begin() + static_cast<std::ptrdiff_t>(at), line.begin(), line.end());
    return at + line.size();
}

// Where a key without a line gets one: at the end of the file, at the start of the line where
// reading ends, or after the reader's last completed line.
enum class NewLines { atTheEnd, beforeTheStopLine, afterTheLastRead };

// Each value in the line that the reader takes it from, or in a new line when `inPlace` is false
// or the key has no line.
Bytes withValues(std::span<const std::uint8_t> original, std::span<const SettingsValue> values, bool inPlace,
                 NewLines newLines) {
    Bytes disk(original.begin(), original.end());
    const std::string_view lineEnd = lineEndOf(original);
    const ReadExtent extent = readExtent(original);
    std::size_t end = extent.lastRead;
    std::size_t next = newLines == NewLines::beforeTheStopLine ? extent.stopLine : end;
    for (const SettingsValue& value : values) {
        const std::optional<std::size_t> line = inPlace ? lastKeyLine(disk, value.key, end) : std::nullopt;
        if (line) {
            const std::size_t size = disk.size();
            replaceValue(disk, *line, value);
            // The line is before both: they move by the change in length (unsigned, so a shorter
            // value wraps and wraps back).
            end += disk.size() - size;
            next += disk.size() - size;
        } else {
            next = insertLine(disk, newLines == NewLines::atTheEnd ? disk.size() : next, value, lineEnd);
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
    // every value goes to a line of its own. New lines go at the end, unless the reader would
    // never reach them there (behind a 0xFF) or they would complete a last line that it drops
    // today (one without a line end, as Notepad saves it): then before the line where reading
    // ends, or, where that line would join them to a line before it, after the last line read.
    for (const bool inPlace : {true, false}) {
        for (const NewLines newLines :
             {NewLines::atTheEnd, NewLines::beforeTheStopLine, NewLines::afterTheLastRead}) {
            Bytes rewritten = withValues(disk, values, inPlace, newLines);
            if (readsAs(rewritten, expected)) return rewritten;
        }
    }
    return std::nullopt;
}
