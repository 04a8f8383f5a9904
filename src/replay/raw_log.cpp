#include "replay/raw_log.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "diagnostics/diagnostics_texts.hpp"

namespace {

constexpr std::size_t rawLineNumbers = reportBufferSize;  // one number per byte of the buffer

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view withoutLineFeed(std::string_view text) {
    return !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
}

std::string eventLogText(DebugEvent event, int value) {
    std::array<char, 64> text{};
    const int length = std::snprintf(text.data(), text.size(), diagnosticsTexts::eventTexts(event).log, value);
    return std::string(withoutLineFeed({text.data(), length > 0 ? static_cast<std::size_t>(length) : 0}));
}

// "vendor_id:%d\n" gives "vendor_id:".
std::string_view labelOf(const char* format) {
    const std::string_view text(format);
    return text.substr(0, text.find('%'));
}

bool startsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view line, std::string_view suffix) {
    return line.size() >= suffix.size() && line.substr(line.size() - suffix.size()) == suffix;
}

// A line of a debugLog 1 run: an event text or a line of the device list; with both Joy-Cons an
// event text may end in the mark of its leg.
bool isEventLogLine(std::string_view line) {
    namespace texts = diagnosticsTexts;
    for (std::string_view mark : {texts::leftLegMark, texts::rightLegMark})
        if (endsWith(line, mark) && line.size() > mark.size()) line = line.substr(0, line.size() - mark.size());
    if (line == withoutLineFeed(texts::deviceListHeading)) return true;
    for (std::string_view label : {labelOf(texts::vendorIdFormat), labelOf(texts::productIdFormat),
                                   texts::manufacturerLabel, texts::productLabel})
        if (startsWith(line, label)) return true;
    for (int event = static_cast<int>(DebugEvent::joyConFound); event <= static_cast<int>(lastDebugEvent);
         ++event) {
        const auto debugEvent = static_cast<DebugEvent>(event);
        for (int value : {0, 1})
            if (line == eventLogText(debugEvent, value)) return true;
    }
    return false;
}

// "NO CONTROLLER FOR 2034 MS": the milliseconds; none for any other line.
std::optional<std::uint32_t> noControllerMilliseconds(std::string_view line) {
    const std::string_view format = withoutLineFeed(diagnosticsTexts::noControllerFormat);
    const std::size_t mark = format.find('%');
    const std::string_view before = format.substr(0, mark), after = format.substr(mark + 2);
    if (!startsWith(line, before) || line.size() <= before.size() + after.size() ||
        line.substr(line.size() - after.size()) != after)
        return std::nullopt;
    const std::string_view digits = line.substr(before.size(), line.size() - before.size() - after.size());
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

struct RawLine {
    ReportBuffer buffer{};
    std::string error;  // empty when the line is a raw packet line
};

// "%d\t" for each of the 65 bytes of a report, from byte 0 on.
RawLine parseRawLine(std::string_view line) {
    RawLine raw;
    std::size_t numbers = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t position = numbers + 1;
        if (!isDigit(line[at])) {
            raw.error = "number " + std::to_string(position) + " is not a decimal number";
            return raw;
        }
        unsigned value = 0;
        for (; at < line.size() && isDigit(line[at]); ++at)
            if (value <= 255) value = value * 10 + static_cast<unsigned>(line[at] - '0');
        if (value > 255) {
            raw.error = "number " + std::to_string(position) + " is above 255";
            return raw;
        }
        if (at == line.size() || line[at] != '\t') {
            raw.error = "number " + std::to_string(position) + " is not followed by a tab";
            return raw;
        }
        ++at;
        if (numbers < rawLineNumbers) raw.buffer[numbers] = static_cast<std::uint8_t>(value);
        ++numbers;
    }
    if (numbers != rawLineNumbers) {
        raw.error = "65 numbers expected, found " + std::to_string(numbers);
    } else if (raw.buffer[0] != standardReportId) {
        raw.error = "the first number is " + std::to_string(raw.buffer[0]) +
                    ", not 48 (the program logs standard input reports only)";
    }
    return raw;
}

// Six plain decimal numbers with these separators between them.
constexpr std::array<char, 5> dateSeparators = {'-', '-', ' ', ':', ':'};

}  // namespace

bool isRunDate(std::string_view line) {
    std::size_t at = 0;
    for (std::size_t number = 0; number < dateSeparators.size() + 1; ++number) {
        const std::size_t start = at;
        while (at < line.size() && isDigit(line[at])) ++at;
        if (at == start) return false;
        if (number == dateSeparators.size()) break;
        if (at == line.size() || line[at] != dateSeparators[number]) return false;
        ++at;
    }
    return at == line.size();
}

namespace {

// The verdict on one line: nothing wrong when `error` is empty.
struct LineFault {
    std::string error;
};

// The slots of a run with the right Joy-Con's reports (LogRun).
bool twoLegRun(const LogRun& run) { return !run.rightReports.empty(); }

void addLeft(LogRun& run, const InputReport& report) {
    if (twoLegRun(run) && !isReport(run.reports.back())) {
        run.reports.back() = report;
        return;
    }
    run.reports.push_back(report);
    if (twoLegRun(run)) run.rightReports.push_back(InputReport{});
}

void addRight(LogRun& run, const InputReport& report) {
    if (!twoLegRun(run)) run.rightReports.resize(run.reports.size());
    if (!run.reports.empty() && !isReport(run.rightReports.back())) {
        run.rightReports.back() = report;
        return;
    }
    run.reports.push_back(InputReport{});
    run.rightReports.push_back(report);
}

// The slot that a controller's next report will take.
std::size_t nextSlot(const LogRun& run, bool right) {
    if (run.reports.empty()) return 0;
    const InputReport& last = right ? run.rightReports.back() : run.reports.back();
    return isReport(last) ? run.reports.size() : run.reports.size() - 1;
}

LineFault readLine(std::string_view line, bool header, LogContent& read, std::size_t lineNumber) {
    if (header) {
        read.runs.push_back(LogRun{std::string(line), lineNumber, {}, 0, {}, {}, {}});
        return {};
    }
    if (read.runs.empty())
        return {"text before the first run header (a run begins with an empty line and a date line such as "
                "2020-11-3 9:5:7)"};
    LogRun& run = read.runs.back();
    const std::string_view mark = diagnosticsTexts::rightControllerMark;
    const bool right = startsWith(line, mark);
    if (right) line = line.substr(mark.size());
    if (noControllerMilliseconds(line) && (right || twoLegRun(run))) {
        run.resumes.push_back(LegResume{nextSlot(run, right), right});
        return {};
    }
    if (std::optional<std::uint32_t> gap = noControllerMilliseconds(line)) {
        run.gaps.push_back(ControllerGap{run.reports.size(), *gap});
        return {};
    }
    if (right) {
        RawLine raw = parseRawLine(line);
        if (!raw.error.empty()) return {"not a raw packet line of the right Joy-Con: " + raw.error};
        // The gaps of the left one read so far were the slots' resumes.
        for (const ControllerGap& gap : run.gaps) run.resumes.push_back(LegResume{gap.beforeReport, false});
        run.gaps.clear();
        addRight(run, decodeInputReport(raw.buffer, ReportReading{JoyCon::right, false}));
        return {};
    }
    if (!isDigit(line[0]) && isEventLogLine(line)) {
        ++run.eventLines;
        return {};
    }
    if (!isDigit(line[0]))
        return {"neither a raw packet line (65 numbers from 0 to 255, each followed by a tab) nor a line of the "
                "event log"};
    RawLine raw = parseRawLine(line);
    if (!raw.error.empty()) return {"not a raw packet line: " + raw.error};
    addLeft(run, decodeInputReport(raw.buffer));
    return {};
}

// Whether `rest`, the text after a line's line feed, begins with a run header: one empty line or
// more, then a run date. A cut line then ends a run that was cut off, and the header that the
// next run wrote is what ended the line.
bool runHeaderFollows(std::string_view rest) {
    if (rest.empty() || rest.front() != '\n') return false;
    const std::size_t dateStart = rest.find_first_not_of('\n');
    if (dateStart == std::string_view::npos) return false;
    const std::size_t dateEnd = rest.find('\n', dateStart);
    return isRunDate(rest.substr(dateStart, dateEnd == std::string_view::npos ? rest.size() - dateStart
                                                                              : dateEnd - dateStart));
}

}  // namespace

ParseResult<LogContent> readLog(std::string_view text) {
    LogContent read;
    std::size_t lineNumber = 0;
    bool previousEmpty = true;  // the first line may open a run too
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        // The program writes every line but the last event text whole with its line feed; a last
        // line without one that does not read is what was being written when the run was cut off.
        const bool unterminated = end == std::string_view::npos;
        if (unterminated) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        const bool empty = line.empty();
        const bool header = previousEmpty && isRunDate(line);
        previousEmpty = empty;
        if (empty) continue;
        LineFault fault = readLine(line, header, read, lineNumber);
        if (fault.error.empty()) continue;
        if (unterminated) {
            read.cutLine = lineNumber;
        } else if (!read.runs.empty() && runHeaderFollows(text.substr(start))) {
            read.cutRunEnds.push_back(lineNumber);
        } else {
            return ParseResult<LogContent>::failure(std::move(fault.error), lineNumber);
        }
    }
    if (read.runs.empty())
        return ParseResult<LogContent>::failure(
            "no run header in the file (a run begins with an empty line and a date line such as 2020-11-3 9:5:7)", 1);
    return ParseResult<LogContent>::success(std::move(read));
}
