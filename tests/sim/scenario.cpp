#include "sim/scenario.hpp"

#include <cstdio>

#include "controller/reports.hpp"

namespace sim {

namespace {

constexpr int defaultInterval = 15;
constexpr std::int64_t longestPause = 24LL * 60 * 60 * 1000;  // a day: longer is a typo
constexpr std::int64_t mostReports = 1000000;                 // per `report` line
constexpr std::size_t reportLength = 48;
constexpr std::size_t longestRaw = 64;

// One word or string of a line. The flag keeps "null" in quotes, a text, apart from the bare word
// null, which means no string.
struct Token {
    std::string text;
    bool quoted = false;
};

// What went wrong on one line; empty while all is well.
using Problem = std::string;

// The carriage return counts as space so that files with CR LF line ends read the same.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits one line into words and quoted strings; a `#` outside a string ends the line.
Problem tokenize(std::string_view line, std::vector<Token>& tokens) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '#') {
            // The rest is never looked at, so a comment may hold characters that are refused
            // elsewhere.
            break;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            return "not plain ASCII text";
        } else if (c == '"') {
            // There are no escapes: the string runs to the next quote, and spaces or # inside it
            // are kept.
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) return "string without its closing quote";
            for (char s : line.substr(i + 1, end - i - 1))
                if (static_cast<unsigned char>(s) >= 0x80) return "not plain ASCII text";
            tokens.push_back({std::string(line.substr(i + 1, end - i - 1)), true});
            i = end + 1;
        } else {
            std::size_t end = i;
            // A quote or # also ends a word, so swing=5#fast gives the word swing=5, and ab"c"
            // gives two tokens.
            while (end < line.size() && !isSpace(line[end]) && line[end] != '"' && line[end] != '#') {
                if (static_cast<unsigned char>(line[end]) >= 0x80) return "not plain ASCII text";
                ++end;
            }
            tokens.push_back({std::string(line.substr(i, end - i)), false});
            i = end;
        }
    }
    return {};
}

// A decimal or 0x-hexadecimal number, optionally negative, within [low, high].
Problem parseNumber(const Token& token, std::int64_t low, std::int64_t high, std::int64_t& value) {
    if (token.quoted) return "expected a number, found a string";
    std::string_view text = token.text;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    int base = 10;
    // A bare 0x is too short to count as hexadecimal; it is read as decimal and refused at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Reached by a lone minus sign and by a report field with nothing after its equals sign.
    if (text.empty()) return "'" + token.text + "' is not a number";
    std::int64_t magnitude = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return "'" + token.text + "' is not a number";
        magnitude = magnitude * base + digit;
        // Stopping here keeps the multiplication from overflowing. The remaining characters go
        // unread, so 9999999999999x is reported as out of range, not as no number.
        if (magnitude > (std::int64_t{1} << 40)) break;  // far out of every range below
    }
    // Written before the range check, so a caller must not use the value when a problem comes
    // back.
    value = negative ? -magnitude : magnitude;
    if (value < low || value > high)
        return "'" + token.text + "' is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")";
    return {};
}

Problem parseOptionalString(const Token& token, std::optional<std::string>& out) {
    if (token.quoted) {
        out = token.text;
        return {};
    }
    if (token.text == "null") {
        out.reset();
        return {};
    }
    return "expected a string in double quotes or null, found '" + token.text + "'";
}

// The reader's position in the timeline as the directives go by.
struct TimelineCursor {
    std::int64_t interval = defaultInterval;
    std::int64_t lastReportAt = -1;  // none yet
    std::int64_t pendingWait = 0;
    int nextIndex = 0;
    bool disconnected = false;
    bool begun = false;  // a report, raw, wait or disconnect has been read

    // The time at which the next point becomes available.
    std::int64_t nextAt() const { return (lastReportAt < 0 ? 0 : lastReportAt + interval) + pendingWait; }
};

class Parser {
public:
    explicit Parser(Scenario& scenario) : scenario_(scenario), cursors_(1) {}

    Problem directive(const std::vector<Token>& tokens) {
        const Token& name = tokens[0];
        const std::vector<Token> args(tokens.begin() + 1, tokens.end());
        if (name.quoted) return "expected a directive, found a string";
        if (name.text == "device") return device(args);
        if (name.text == "open-fails") return noArguments(args, [this] { scenario_.openFails = true; });
        if (name.text == "interval") return pause(args, cursor().interval);
        if (name.text == "wait") {
            std::int64_t ms = 0;
            Problem problem = pause(args, ms);
            cursor().pendingWait += ms;
            cursor().begun = true;
            return problem;
        }
        if (name.text == "report") return report(args);
        if (name.text == "raw") return raw(args);
        if (name.text == "disconnect") return noArguments(args, [this] { disconnect(); });
        if (name.text == "appear") return appear(args);
        if (name.text == "reappear") return reappear(args);
        if (name.text == "controller") return controller(args);
        return "unknown directive '" + name.text + "'";
    }

private:
    template <typename Action>
    Problem noArguments(const std::vector<Token>& args, Action action) {
        if (!args.empty()) return "takes no arguments";
        action();
        return {};
    }

    Problem device(const std::vector<Token>& args) {
        if (args.size() < 2) return "device needs a vendor id and a product id";
        if (args.size() > 5) return "device takes at most a manufacturer, a product and a serial after its ids";
        ScenarioDevice device;
        std::int64_t id = 0;
        if (Problem p = parseNumber(args[0], 0, 0xFFFF, id); !p.empty()) return p;
        device.vendorId = static_cast<std::uint16_t>(id);
        if (Problem p = parseNumber(args[1], 0, 0xFFFF, id); !p.empty()) return p;
        device.productId = static_cast<std::uint16_t>(id);
        // Maps argument positions 2 to 4 to their fields; the limit of five arguments above keeps
        // the index within these three.
        std::optional<std::string>* strings[] = {&device.manufacturer, &device.product, &device.serial};
        for (std::size_t i = 2; i < args.size(); ++i)
            if (Problem p = parseOptionalString(args[i], *strings[i - 2]); !p.empty()) return p;
        scenario_.devices.push_back(std::move(device));
        return {};
    }

    static Problem pause(const std::vector<Token>& args, std::int64_t& ms) {
        if (args.size() != 1) return "expected one number of milliseconds";
        return parseNumber(args[0], 0, longestPause, ms);
    }

    Problem report(const std::vector<Token>& args) {
        std::int64_t id = 0x30, buttons = 0, right = 0, swing = 0, battery = 0, count = 1;
        struct Key {
            const char* name;
            std::int64_t* value;
            std::int64_t low, high;
            bool seen;
        } keys[] = {{"id", &id, 0, 0xFF, false},
                    {"buttons", &buttons, 0, 0xFF, false},
                    {"right", &right, 0, 0xFF, false},
                    {"swing", &swing, -32768, 32767, false},
                    {"battery", &battery, 0, 0xFF, false},
                    {"count", &count, 1, mostReports, false}};
        for (const Token& arg : args) {
            const std::size_t equals = arg.text.find('=');
            if (arg.quoted || equals == std::string::npos) return "expected KEY=N, found '" + arg.text + "'";
            const std::string keyName = arg.text.substr(0, equals);
            Key* key = nullptr;
            for (Key& k : keys)
                if (keyName == k.name) key = &k;
            if (key == nullptr) return "unknown report field '" + keyName + "'";
            if (key->seen) return "report field '" + keyName + "' given twice";
            key->seen = true;
            if (Problem p = parseNumber({arg.text.substr(equals + 1), false}, key->low, key->high, *key->value);
                !p.empty())
                return p;
        }
        const ReportBuffer encoded =
            encodeInputReport(static_cast<std::uint8_t>(buttons), static_cast<std::int16_t>(swing),
                              static_cast<std::uint8_t>(battery));
        std::vector<std::uint8_t> bytes(encoded.begin(), encoded.begin() + reportLength);
        bytes[0] = static_cast<std::uint8_t>(id);
        bytes[3] = static_cast<std::uint8_t>(right);
        for (std::int64_t i = 0; i < count; ++i) queue(bytes);
        return {};
    }

    Problem raw(const std::vector<Token>& args) {
        if (args.empty() || args.size() > longestRaw) return "raw takes 1 to 64 hex bytes";
        std::vector<std::uint8_t> bytes;
        for (const Token& arg : args) {
            std::int64_t value = 0;
            // The length is checked first because parseNumber would also take one digit or leading
            // zeros. A sign is refused there, since it would follow the 0x.
            const bool twoDigits = !arg.quoted && arg.text.size() == 2;
            if (!twoDigits || !parseNumber({"0x" + arg.text, false}, 0, 0xFF, value).empty())
                return "'" + arg.text + "' is not a two-digit hex byte";
            bytes.push_back(static_cast<std::uint8_t>(value));
        }
        queue(std::move(bytes));
        return {};
    }

    void queue(std::vector<std::uint8_t> bytes) {
        TimelineCursor& at = cursor();
        const int index = at.nextIndex++;
        at.begun = true;
        if (at.disconnected) return;
        const std::int64_t time = at.nextAt();
        points().push_back({TimelineKind::report, time, index, std::move(bytes)});
        at.lastReportAt = time;
        at.pendingWait = 0;
    }

    void disconnect() {
        TimelineCursor& at = cursor();
        at.begun = true;
        if (at.disconnected) return;
        points().push_back({TimelineKind::disconnect, at.nextAt(), 0, {}});
        at.disconnected = true;
    }

    Problem appear(const std::vector<Token>& args) {
        if (cursor().begun) return "appear comes before the first report, raw, wait or disconnect";
        return pause(args, timeline().appearAfter);
    }

    // The next timeline is the new handle's: it starts afresh, with the interval in force.
    Problem reappear(const std::vector<Token>& args) {
        TimelineCursor& at = cursor();
        if (!at.disconnected) return "reappear comes after a disconnect";
        Reappearance next;
        if (Problem p = pause(args, next.after); !p.empty()) return p;
        timeline().reappearances.push_back(std::move(next));
        at.lastReportAt = -1;
        at.pendingWait = 0;
        at.disconnected = false;
        return {};
    }

    // The directives after it are the timeline of the first device record listed so far with
    // this product id: the first timeline for the first record, else the record's own.
    Problem controller(const std::vector<Token>& args) {
        if (args.size() != 1) return "controller takes one product id";
        std::int64_t productId = 0;
        if (Problem p = parseNumber(args[0], 0, 0xFFFF, productId); !p.empty()) return p;
        const auto& devices = scenario_.devices;
        std::size_t device = 0;
        while (device < devices.size() && devices[device].productId != productId) ++device;
        if (device == devices.size()) return "controller '" + args[0].text + "' names no device record before it";
        current_ = scenario_.timelineOf(device);
        if (current_ == 0 && device != 0) {
            current_ = scenario_.timelines.size();
            scenario_.timelines.push_back(Timeline{device, 0, {}, {}});
            cursors_.emplace_back();
        }
        return {};
    }

    Timeline& timeline() { return scenario_.timelines[current_]; }
    TimelineCursor& cursor() { return cursors_[current_]; }

    std::vector<TimelinePoint>& points() {
        Timeline& now = timeline();
        return now.reappearances.empty() ? now.points : now.reappearances.back().timeline;
    }

    Scenario& scenario_;
    std::vector<TimelineCursor> cursors_;  // one per timeline, in the same order
    std::size_t current_ = 0;              // the timeline that directives go to
};

}  // namespace

std::size_t Scenario::timelineOf(std::size_t device) const {
    for (std::size_t t = 1; t < timelines.size(); ++t)
        if (timelines[t].device == device) return t;
    return 0;
}

std::optional<std::uint16_t> Scenario::traceTag(std::size_t timeline) const {
    if (timeline == 0) return std::nullopt;
    return devices[timelines[timeline].device].productId;
}

ScenarioResult parseScenario(std::string_view text, std::string_view fileName) {
    Scenario scenario;
    Parser parser(scenario);
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        // Without a line end the position is npos and substr takes all that is left, so a last
        // line needs no newline.
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        std::vector<Token> tokens;
        Problem problem = tokenize(line, tokens);
        if (problem.empty() && !tokens.empty()) problem = parser.directive(tokens);
        if (!problem.empty())
            return {std::nullopt, "sim: " + std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + problem};
    }
    // Empty text passes too and gives a scenario with its default values.
    return {std::move(scenario), {}};
}

ScenarioResult loadScenario(const std::string& path) {
    const ScenarioResult unreadable{std::nullopt, "sim: " + path + ":0: cannot read the scenario file"};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return unreadable;
    std::string content;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, got);
    // A read of 0 bytes means either the end or an error, and only the stream can tell which, so
    // it is asked before it is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return unreadable;
    return parseScenario(content, path);
}

}  // namespace sim
