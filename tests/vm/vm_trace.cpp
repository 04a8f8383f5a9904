/*
 * Writes timestamped trace lines on one side and turns parsed ones back into key events on the
 * other. The writer stamps each line with the monotonic clock unless given a time, and drops lines
 * while no file is open. The readers filter by kind, keep trace order and leave the trace
 * unchanged.
 */
#include "vm_trace.hpp"

#include <time.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "sim/trace.hpp"

namespace vm {

std::int64_t monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncates to whole milliseconds: 12 s and 345678901 ns give 12345.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool TraceFile::open(const std::string& path) {
    file = std::fopen(path.c_str(), "w");
    return file != nullptr;
}

void TraceFile::line(const std::string& text) { line(monotonicMilliseconds(), text); }

void TraceFile::line(std::int64_t at, const std::string& text) {
    if (file == nullptr) return;
    std::fprintf(file, "%lld %s\n", static_cast<long long>(at), text.c_str());
    std::fflush(file);
}

TraceFile::~TraceFile() {
    if (file != nullptr) std::fclose(file);
}

std::string lengthAndHex(const std::uint8_t* bytes, std::size_t count) {
    // Each byte takes two digits and a space, plus one terminator: 2 bytes get 7 chars.
    std::vector<char> hex(count * 3 + 1, '\0');
    sim::appendHex(hex.data(), hex.size(), bytes, count);
    return std::to_string(count) + (count == 0 ? "" : " ") + hex.data();
}

std::ostream& operator<<(std::ostream& out, const KeyEvent& key) {
    return out << key.at << " " << key.code << " " << key.value;
}

std::string afterKind(const sim::TraceLine& line) {
    // Skips the kind and one separator: "evkey 30 1" gives "30 1". A bare kind gives an empty
    // string, where substr would throw.
    return line.text.size() > line.kind.size() ? line.text.substr(line.kind.size() + 1) : std::string();
}

std::vector<std::string> textsOfKind(const std::vector<sim::TraceLine>& trace, std::string_view kind) {
    std::vector<std::string> found;
    for (const sim::TraceLine& line : trace)
        if (line.kind == kind) found.push_back(afterKind(line));
    return found;
}

std::vector<KeyEvent> keyEvents(const std::vector<sim::TraceLine>& trace, std::string_view kind,
                                const std::vector<std::string>& prefix) {
    std::vector<KeyEvent> found;
    for (const sim::TraceLine& line : trace) {
        // The length check must come first: std::equal and the two indexes below don't check
        // bounds.
        if (line.kind != kind || line.fields.size() < prefix.size() + 2) continue;
        if (!std::equal(prefix.begin(), prefix.end(), line.fields.begin())) continue;
        // With a one-field prefix, code is field 1 and value field 2; later fields are ignored.
        // Non-numeric text makes std::stoi throw.
        found.push_back({line.t, std::stoi(line.fields[prefix.size()]), std::stoi(line.fields[prefix.size() + 1])});
    }
    return found;
}

}  // namespace vm
