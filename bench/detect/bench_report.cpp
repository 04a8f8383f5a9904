#include "bench_report.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "replay/text_format.hpp"

namespace detectBench {

namespace {

// Matters to the table only. A share is held as a fraction, so 0.873 shows as 87.3% there, while
// the JSON writes 0.873 unscaled.
enum class Unit { share, seconds, perMinute, count };

// One figure of the table and of the JSON: its key, its row's title and its value.
struct FigureRow {
    // Scripts find the figure in the JSON by this key, so it has to stay the same when the title
    // is reworded.
    const char* key;
    const char* title;
    Unit unit;
    std::function<std::optional<double>(const Figures&)> value;
};

// Builds a row from a pointer to a member of Figures. The template lets members of different
// optional number types share one kind of row, each converted to double on reading. An empty
// member stays empty and does not become 0.
template <class Member>
FigureRow row(const char* key, const char* title, Unit unit, Member member) {
    return {key, title, unit, [member](const Figures& figures) -> std::optional<double> {
                const auto& value = figures.*member;
                if (!value) return std::nullopt;
                return static_cast<double>(*value);
            }};
}

// Built at the first call and shared by all later ones. The order here is the order of the table's
// rows and of the JSON's members.
const std::vector<FigureRow>& figureRows() {
    static const std::vector<FigureRow> rows = {
        row("walking_coverage", "walking, key down", Unit::share, &Figures::walkingCoverage),
        row("onset_p50_s", "walking start -> key down, median s", Unit::seconds, &Figures::onsetP50),
        row("onset_p90_s", "walking start -> key down, p90 s", Unit::seconds, &Figures::onsetP90),
        row("stop_p50_s", "walking end -> key up, median s", Unit::seconds, &Figures::stopP50),
        row("stop_p90_s", "walking end -> key up, p90 s", Unit::seconds, &Figures::stopP90),
        row("still_false_down_s_per_min", "still: key down, s per min", Unit::perMinute,
            &Figures::stillFalseDownPerMinute),
        row("still_false_presses_per_min", "still: presses per min", Unit::perMinute,
            &Figures::stillFalsePressesPerMinute),
        row("sit_down_press_share", "sitting down that presses", Unit::share, &Figures::sitDownPressShare),
        row("running_coverage", "running, key down", Unit::share, &Figures::runningCoverage),
        row("stairs_up_coverage", "stairs up, key down", Unit::share, &Figures::stairsUpCoverage),
        row("stairs_down_coverage", "stairs down, key down", Unit::share, &Figures::stairsDownCoverage),
        row("shift_walking_share", "walking strides with Shift", Unit::share, &Figures::shiftWalkingShare),
        row("shift_running_share", "running strides with Shift", Unit::share, &Figures::shiftRunningShare),
        row("inplace_walking_coverage", "walking in place, key down", Unit::share, &Figures::inPlaceWalkingCoverage),
        row("inplace_jogging_coverage", "jogging in place, key down", Unit::share, &Figures::inPlaceJoggingCoverage),
        row("inplace_clips_never_pressed", "in-place clips never pressed", Unit::count,
            &Figures::inPlaceClipsNeverPressed),
        row("transition_clips_press_share", "sit/stand/lunge/squat clips pressing", Unit::share,
            &Figures::transitionClipsPressShare),
    };
    return rows;
}

// What the figures were measured on, so that a reader can weigh them.
struct CountRow {
    // Unique among the counts and written inside the JSON's "counts" object; the table uses the
    // title alone.
    const char* key;
    const char* title;
    // Returns a plain number and no optional: a count of nothing is a true 0, where a figure would
    // have no value.
    std::function<double(const Tally&)> value;
    // Chooses the table's format, one decimal for minutes and none for counts; the JSON takes no
    // notice of it.
    bool minutes;
};

// Turns a number of reports into minutes. The conversion to double comes first, so fractions
// survive; at an interval of 15 ms, 4000 reports would make 1.0 min.
double minutesOf(std::size_t reports) { return static_cast<double>(reports) * reportInterval / 60000.0; }

// Most of these are the totals that the shares are taken from. The two rows on clips never pressed
// read the hits instead, and the leading spaces in their titles set them in under the row before.
const std::vector<CountRow>& countRows() {
    static const std::vector<CountRow> rows = {
        {"walking_min", "walking scored, min", [](const Tally& t) { return minutesOf(t.walking.of); }, true},
        {"onsets", "walking starts from rest", [](const Tally& t) { return static_cast<double>(t.onsets.size()); },
         false},
        {"stops", "walking ends into rest", [](const Tally& t) { return static_cast<double>(t.stops.size()); }, false},
        {"still_min", "still scored, min", [](const Tally& t) { return minutesOf(t.still.of); }, true},
        {"sit_downs", "sitting-down transitions", [](const Tally& t) { return static_cast<double>(t.sitDowns.of); },
         false},
        {"running_min", "running, min", [](const Tally& t) { return minutesOf(t.running.of); }, true},
        {"walking_strides", "walking strides (run key on)",
         [](const Tally& t) { return static_cast<double>(t.walkingStrides.of); }, false},
        {"running_strides", "running strides (run key on)",
         [](const Tally& t) { return static_cast<double>(t.runningStrides.of); }, false},
        {"inplace_walking_clips", "walking-in-place clips",
         [](const Tally& t) { return static_cast<double>(t.walkingClips.of); }, false},
        {"inplace_walking_clips_never_pressed", "  of them never pressed",
         [](const Tally& t) { return static_cast<double>(t.walkingClips.hits); }, false},
        {"inplace_jogging_clips", "jogging-in-place clips",
         [](const Tally& t) { return static_cast<double>(t.joggingClips.of); }, false},
        {"inplace_jogging_clips_never_pressed", "  of them never pressed",
         [](const Tally& t) { return static_cast<double>(t.joggingClips.hits); }, false},
        {"transition_clips", "sit/stand/lunge/squat clips",
         [](const Tally& t) { return static_cast<double>(t.transitionClips.of); }, false},
    };
    return rows;
}

// Formats one figure for the table: a share of 0.5 becomes "50.0%", and a figure without a value
// becomes "-".
std::string cell(std::optional<double> value, Unit unit) {
    if (!value) return "-";
    switch (unit) {
        case Unit::share: return formatText("%.1f%%", *value * 100.0);
        case Unit::seconds:
        case Unit::perMinute: return formatText("%.2f", *value);
        case Unit::count: return formatText("%.0f", *value);
    }
    // Reached only by a value outside the enum. The switch has no default label, so a compiler can
    // still warn about a new unit without a case.
    return {};
}

// Widths count bytes, which match the columns on screen for plain ASCII text only. Text longer
// than the width is returned whole, and the comparison keeps the unsigned subtraction from
// wrapping around to a huge count.
std::string padded(const std::string& text, std::size_t width, bool left) {
    const std::string space(width > text.size() ? width - text.size() : 0, ' ');
    return left ? text + space : space + text;
}

struct Column {
    std::string name;
    // Borrowed from the BenchResult, which has to outlive the column.
    const Tally* tally;
};

// The loop binds by reference, so the stored addresses are those of the tallies in the result and
// not of copies that end with the loop. The column for all comes last.
std::vector<Column> columnsOf(const BenchResult& result) {
    std::vector<Column> columns;
    for (const auto& [name, tally] : result.tally.participants) columns.push_back({name, &tally});
    columns.push_back({"all", &result.tally.total});
    return columns;
}

// Every cell takes a space and at least 7 characters, aligned right: "87.3%" gets three spaces
// before it. A longer cell is not cut but pushes the rest of its line to the right.
std::string tableLine(const std::string& title, const std::vector<std::string>& cells, std::size_t titleWidth) {
    std::string line = padded(title, titleWidth, true);
    for (const std::string& text : cells) line += " " + padded(text, 7, false);
    return line + "\n";
}

// Names optional settings only when they are in use: a runKeyTime of 0 or less reads "no run key",
// and adaptiveDetection appears only when it isn't 0.
std::string settingsText(const Settings& settings) {
    std::string text = formatText("legUpThreshold %d, prsKeyTime %d ms", settings.legUpThreshold, settings.prsKeyTime);
    text += settings.runKeyTime > 0 ? formatText(", runKeyTime %d ms", settings.runKeyTime) : ", no run key";
    if (settings.adaptiveDetection != 0) text += formatText(", adaptiveDetection %d", settings.adaptiveDetection);
    return text;
}

// Six significant digits, so 0.8734567 is written as 0.873457. A large number may come out with an
// exponent, which JSON allows.
std::string jsonNumber(std::optional<double> value) {
    if (!value) return "null";
    return formatText("%.6g", *value);
}

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        // The cast matters where char is signed: the bytes of a UTF-8 character would be negative
        // there and pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
            quoted += formatText("\\u%04x", static_cast<unsigned>(c));
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

// The figures and counts of one tally, as members of an object at `indent`.
std::string jsonMembers(const Tally& tally, const std::string& indent) {
    const Figures figures = figuresOf(tally);
    std::string text;
    // Every figure can end in a comma because the counts object always follows it.
    for (const FigureRow& figure : figureRows())
        text += indent + jsonString(figure.key) + ": " + jsonNumber(figure.value(figures)) + ",\n";
    text += indent + "\"counts\": {";
    bool first = true;
    for (const CountRow& count : countRows()) {
        text += std::string(first ? "" : ", ") + jsonString(count.key) + ": " + jsonNumber(count.value(tally));
        first = false;
    }
    // Closes the counts only. The caller adds the comma or line break and closes the object around
    // these members.
    return text + "}";
}

}  // namespace

std::string formatTable(const BenchResult& result) {
    const std::vector<Column> columns = columnsOf(result);
    std::size_t titleWidth = 0;
    // The widest title of both lists sets the width, so that the figures and the "measured on"
    // block line up under the same column names.
    for (const FigureRow& figure : figureRows()) titleWidth = std::max(titleWidth, std::string(figure.title).size());
    for (const CountRow& count : countRows()) titleWidth = std::max(titleWidth, std::string(count.title).size());
    std::string text = formatText("%zu recordings, replayed through %s with %s, one report every %u ms\n\n",
                                  result.recordings, result.detection.c_str(), settingsText(result.settings).c_str(),
                                  reportInterval);
    if (!result.summary.empty()) text += result.summary + "\n";
    std::vector<std::string> names;
    for (const Column& column : columns) names.push_back(column.name);
    text += tableLine("", names, titleWidth);
    // Computed once for each column, in column order, before the rows are written; otherwise every
    // cell would work out all of its tally's figures again.
    std::vector<Figures> figures;
    for (const Column& column : columns) figures.push_back(figuresOf(*column.tally));
    for (const FigureRow& figure : figureRows()) {
        std::vector<std::string> cells;
        for (const Figures& one : figures) cells.push_back(cell(figure.value(one), figure.unit));
        text += tableLine(figure.title, cells, titleWidth);
    }
    text += "\nmeasured on:\n";
    for (const CountRow& count : countRows()) {
        std::vector<std::string> cells;
        for (const Column& column : columns)
            cells.push_back(formatText(count.minutes ? "%.1f" : "%.0f", count.value(*column.tally)));
        text += tableLine(count.title, cells, titleWidth);
    }
    return text;
}

std::string formatJson(const BenchResult& result) {
    std::string text = "{\n";
    text += "  \"detection\": " + jsonString(result.detection) + ",\n";
    text += formatText("  \"settings\": {\"legUpThreshold\": %d, \"prsKeyTime\": %d, \"runKeyTime\": %d, "
                       "\"adaptiveDetection\": %d},\n",
                       result.settings.legUpThreshold, result.settings.prsKeyTime, result.settings.runKeyTime,
                       result.settings.adaptiveDetection);
    text += formatText("  \"recordings\": %zu,\n", result.recordings);
    if (result.legs == 2) text += "  \"legs\": 2,\n";
    text += jsonMembers(result.tally.total, "  ") + ",\n";
    text += "  \"participants\": {";
    bool first = true;
    for (const auto& [name, tally] : result.tally.participants) {
        text += std::string(first ? "\n" : ",\n") + "    " + jsonString(name) + ": {\n" + jsonMembers(tally, "      ") +
                "\n    }";
        first = false;
    }
    return text + (first ? "}\n}\n" : "\n  }\n}\n");
}

namespace {

std::string momentLines(const char* title, std::vector<Moment> moments, const char* order = "slowest first") {
    std::stable_sort(moments.begin(), moments.end(),
                     [](const Moment& a, const Moment& b) { return a.seconds > b.seconds; });
    std::string text = formatText("%s (%zu), %s:\n", title, moments.size(), order);
    for (const Moment& moment : moments)
        text += formatText("  %5.2f s  at %8.3f s (report %zu)  %s\n", moment.seconds,
                           static_cast<double>(moment.report) * reportInterval / 1000.0, moment.report,
                           moment.recording.c_str());
    return text;
}

}  // namespace

std::string formatMoments(const BenchResult& result) {
    return momentLines("walking starts from rest -> key down", result.tally.total.onsetMoments) + "\n" +
           momentLines("walking ends into rest -> key up", result.tally.total.stopMoments) + "\n" +
           momentLines("still presses -> key up", result.tally.total.stillPressMoments, "longest held first") +
           "\n" +
           momentLines("walking with the key up", result.tally.total.walkingGapMoments, "longest first");
}

}  // namespace detectBench
