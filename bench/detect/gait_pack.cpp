#include "gait_pack.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace detectBench {

// Label 0, given to reports used for a calibration, belongs to none of these groups, which is how
// such reports stay out of the figures.
bool isStill(int activity) {
    return activity == label::sitting || activity == label::standing || activity == label::elevatorUp ||
           activity == label::elevatorDown || activity == label::car;
}

bool isTransition(int activity) { return activity == label::sittingDown || activity == label::standingUp; }

// Relies on the labels from walking to stairsDown being consecutive, 1 to 4. A label numbered in
// between would join the group.
bool isOnTheMove(int activity) { return activity >= label::walking && activity <= label::stairsDown; }

bool isInPlaceClip(int activity) { return activity == label::joggingInPlace || activity == label::walkingInPlace; }

bool isTransitionClip(int activity) { return activity >= label::sitToStand && activity <= label::squat; }

namespace {

// Cuts the first line off text and returns it without its line end, LF or CRLF. A last line
// without a line end is returned as well, and a final line end leaves text empty, so no blank line
// follows it.
std::string_view nextLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The value of "key=value" among the header's tab-separated fields; empty when absent.
std::string headerField(std::string_view header, std::string_view key) {
    while (!header.empty()) {
        const std::size_t tab = header.find('\t');
        const std::string_view field = header.substr(0, tab);
        // The character after the key must be "=", so that "source" does not match a field like
        // "sources=x". The size test comes first and keeps that character within the field.
        if (field.size() > key.size() && field.substr(0, key.size()) == key && field[key.size()] == '=')
            return std::string(field.substr(key.size() + 1));
        header = tab == std::string_view::npos ? std::string_view{} : header.substr(tab + 1);
    }
    return {};
}

// The whole text must be one number in the range of Number: "12 " fails for its trailing space,
// and 40000 fails for an int16.
template <class Number>
bool parseNumber(std::string_view text, Number& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

PackRead failure(const std::string& path, std::size_t line, const std::string& what) {
    PackRead read;
    read.error = path + (line != 0 ? ":" + std::to_string(line) : std::string()) + ": " + what;
    return read;
}

}  // namespace

PackRead parseRecording(std::string_view text, const std::string& path) {
    GaitRecording recording;
    recording.path = path;
    std::string_view header = nextLine(text);
    if (header.empty() || header.front() != '#') return failure(path, 1, "no header line (#source=...)");
    header.remove_prefix(1);
    recording.source = headerField(header, "source");
    recording.participant = headerField(header, "participant");
    if (recording.participant.empty()) return failure(path, 1, "the header names no participant");
    const std::string legs = headerField(header, "legs");
    if (!legs.empty() && legs != "1" && legs != "2") return failure(path, 1, "legs is neither 1 nor 2");
    recording.legs = legs == "2" ? 2 : 1;
    for (std::size_t line = 2; !text.empty(); ++line) {
        std::string_view report = nextLine(text);
        std::int16_t swing[2] = {};
        bool read = true;
        for (int leg = 0; leg < recording.legs && read; ++leg) {
            const std::size_t tab = report.find('\t');
            read = tab != std::string_view::npos && parseNumber(report.substr(0, tab), swing[leg]);
            report = read ? report.substr(tab + 1) : report;
        }
        int activity = 0;
        if (!read || !parseNumber(report, activity))
            return failure(path, line,
                           recording.legs == 2 ? "not \"leftSwing<TAB>rightSwing<TAB>label\" with swings in the int16 range"
                                               : "not \"legSwing<TAB>label\" with a legSwing in the int16 range");
        recording.legSwing.push_back(swing[0]);
        if (recording.legs == 2) recording.rightSwing.push_back(swing[1]);
        recording.labels.push_back(activity);
    }
    if (recording.legSwing.empty()) return failure(path, 2, "no reports");
    PackRead read;
    read.ok = true;
    read.recordings.push_back(std::move(recording));
    return read;
}

PackRead readPacks(const std::vector<std::filesystem::path>& directories) {
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& directory : directories) {
        std::error_code error;
        if (!std::filesystem::is_directory(directory, error)) return failure(directory.string(), 0, "no such directory");
        // The count before this directory shows whether it added anything, so an empty directory
        // is noticed even after others that held recordings.
        const std::size_t before = files.size();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, error))
            if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
        if (error) return failure(directory.string(), 0, "cannot be read: " + error.message());
        if (files.size() == before) return failure(directory.string(), 0, "holds no recording (*.txt)");
    }
    // Directory iteration has no fixed order. Sorting makes the order of the recordings
    // repeatable, across all the directories together.
    std::sort(files.begin(), files.end());
    PackRead pack;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Catches a file that could not be opened. An empty file passes here and fails in
        // parseRecording for want of a header.
        if (!in) return failure(file.string(), 0, "cannot be read");
        PackRead one = parseRecording(bytes.str(), file.string());
        if (!one.ok) return one;
        pack.recordings.push_back(std::move(one.recordings.front()));
    }
    pack.ok = true;
    return pack;
}

}  // namespace detectBench
