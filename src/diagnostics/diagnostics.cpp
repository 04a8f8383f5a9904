#include "diagnostics/diagnostics.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <hidapi.h>

#include "diagnostics/diagnostics_texts.hpp"
#include "platform/platform.hpp"
#include "platform/text_file.hpp"

namespace texts = diagnosticsTexts;

namespace {

// The levels remembered by openDebugLog, and the log, open from there to closeDebugLog when
// debugLog is 1 or more.
std::int32_t debugDisplay = 0;
std::int32_t debugLog = 0;
platform::TextFileWriter logFile;
bool enterPromptShown = false;  // waitForEnter has shown its prompt and waited

bool displayOn() { return debugDisplay == 1; }
bool eventLogOn() { return debugLog == 1; }
bool rawLogOn() { return debugLog == 2; }

// Room for any of the short formatted texts: a run header, an id line, an event line.
using ShortText = std::array<char, 96>;

std::string_view formatted(const ShortText& text, int length) {
    if (length < 0) return {};
    const auto size = static_cast<std::size_t>(length);
    return {text.data(), size < text.size() ? size : text.size() - 1};
}

std::string_view runHeader(ShortText& text, const std::tm& localTime) {
    return formatted(text, std::snprintf(text.data(), text.size(), texts::runHeaderFormat,
                                         localTime.tm_year + 1900, localTime.tm_mon + 1, localTime.tm_mday,
                                         localTime.tm_hour, localTime.tm_min, localTime.tm_sec));
}

std::tm currentLocalTime() {
    const std::time_t now = std::time(nullptr);
    // One thread, so the C library's shared result is safe to copy; a failed conversion
    // leaves the header at the zero time rather than stopping the run.
    const std::tm* local = std::localtime(&now);
    return local != nullptr ? *local : std::tm{};
}

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// ASCII as it is, every other character '?'; an absent string is empty. A UTF-16 surrogate
// pair (Windows) is one character and gives one '?'.
std::string narrowDeviceString(const wchar_t* wide) {
    std::string narrow;
    if (wide == nullptr) return narrow;
    for (const wchar_t* c = wide; *c != L'\0'; ++c) {
        const auto code = static_cast<std::uint32_t>(*c);
        narrow.push_back(code < 0x80 ? static_cast<char>(code) : '?');
        if (isHighSurrogate(*c) && isLowSurrogate(c[1])) ++c;
    }
    return narrow;
}

std::string deviceRecordText(const hid_device_info& record) {
    ShortText line{};
    std::string text;
    text += formatted(line, std::snprintf(line.data(), line.size(), texts::vendorIdFormat, record.vendor_id));
    text += formatted(line, std::snprintf(line.data(), line.size(), texts::productIdFormat, record.product_id));
    text += texts::manufacturerLabel;
    text += narrowDeviceString(record.manufacturer_string);
    text += '\n';
    text += texts::productLabel;
    text += narrowDeviceString(record.product_string);
    text += '\n';
    text += texts::recordEnd;
    return text;
}

// The device list's texts go to both places when both are on, the console first.
void writeListText(std::string_view text) {
    if (displayOn()) platform::consoleWrite(text);
    if (eventLogOn()) logFile.write(text);
}

// One raw packet line: each byte as at most three digits and a tab, then a line feed.
struct RawPacketLine {
    std::array<char, reportBufferSize * 4 + 1> text{};
    std::size_t length = 0;

    void addByte(std::uint8_t byte) {
        if (byte >= 100) text[length++] = static_cast<char>('0' + byte / 100);
        if (byte >= 10) text[length++] = static_cast<char>('0' + byte / 10 % 10);
        text[length++] = static_cast<char>('0' + byte % 10);
        text[length++] = '\t';
    }
};

// "LEG UP\n" of the left leg with both worn: "LEG UP(L)\n".
std::string_view markedText(ShortText& text, std::string_view plain, std::int32_t value) {
    const bool lineFeed = !plain.empty() && plain.back() == '\n';
    const std::string_view body = lineFeed ? plain.substr(0, plain.size() - 1) : plain;
    const std::string_view mark = value == 1 ? texts::leftLegMark : texts::rightLegMark;
    return formatted(text, std::snprintf(text.data(), text.size(), "%.*s%.*s%s", static_cast<int>(body.size()),
                                         body.data(), static_cast<int>(mark.size()), mark.data(), lineFeed ? "\n" : ""));
}

std::string_view eventText(ShortText& text, const char* format, DebugEvent event, std::int32_t value) {
    if (event != DebugEvent::modeChange) return value == 1 || value == 2 ? markedText(text, format, value) : format;
    return formatted(text, std::snprintf(text.data(), text.size(), format, static_cast<int>(value)));
}

// Run by the C library at every end of the process, also a settings or log-file error's.
void closingPause() { waitBeforeClosing(platform::consoleAttachment()); }

}  // namespace

bool closingPauseDue(const platform::ConsoleAttachment& console, bool promptShown) {
    return console.onlyProcess && console.inputIsConsole && console.outputIsConsole && !console.windowless &&
           !promptShown;
}

bool enterPromptWaits(const platform::ConsoleAttachment& console) {
    return !(console.windowless && console.inputIsConsole);
}

void waitBeforeClosing(const platform::ConsoleAttachment& console) {
    if (!closingPauseDue(console, enterPromptShown)) return;
    platform::consoleWrite(texts::closingPrompt);
    platform::consoleReadCharacter();
}

void keepConsoleOpenAtEnd() { std::atexit(closingPause); }

void openDebugLogAt(const Settings& settings, const std::tm& localTime) {
    debugDisplay = settings.debugDisplay;
    debugLog = settings.debugLog;
    enterPromptShown = false;
    if (debugLog < 1) return;
    if (!logFile.open(texts::logFileName, platform::TextFileWriter::Mode::append)) {
        platform::consoleWrite(texts::logFileError);
        platform::endProcess(1);
    }
    ShortText header{};
    logFile.write(runHeader(header, localTime));
}

void openDebugLog(const Settings& settings) {
    // The clock is read only when the header is written, as a run without a log needs no time.
    openDebugLogAt(settings, settings.debugLog >= 1 ? currentLocalTime() : std::tm{});
}

void printDeviceList(DeviceList list) {
    if (!displayOn() && !eventLogOn()) return;
    writeListText(texts::deviceListHeading);
    for (const hid_device_info* record = list; record != nullptr; record = record->next)
        writeListText(deviceRecordText(*record));
}

void reportEvent(DebugEvent event, std::int32_t value) {
    const texts::EventTexts eventTexts = texts::eventTexts(event);
    ShortText text{};
    if (displayOn()) platform::consoleWrite(eventText(text, eventTexts.console, event, value));
    if (eventLogOn()) logFile.write(eventText(text, eventTexts.log, event, value));
}

void recordRawPacket(const InputReport& report, JoyCon joyCon) {
    if (!rawLogOn()) return;
    if (joyCon == JoyCon::right) logFile.write(texts::rightControllerMark);
    RawPacketLine line;
    for (std::uint8_t byte : report.buffer) line.addByte(byte);
    line.text[line.length++] = '\n';
    logFile.write({line.text.data(), line.length});
}

void recordConnectionGap(std::uint32_t milliseconds, JoyCon joyCon) {
    if (!rawLogOn()) return;
    if (joyCon == JoyCon::right) logFile.write(texts::rightControllerMark);
    ShortText text{};
    logFile.write(formatted(text, std::snprintf(text.data(), text.size(), texts::noControllerFormat,
                                                static_cast<unsigned>(milliseconds))));
}

void flushDebugLog() { logFile.flush(); }

void closeDebugLog() { logFile.close(); }

void waitForEnter() {
    if (!displayOn()) return;
    platform::consoleWrite(texts::enterPrompt);
    enterPromptShown = true;
    if (!enterPromptWaits(platform::consoleAttachment())) return;
    // The character read is discarded; end of input or a failed read ends the wait as well.
    platform::consoleReadCharacter();
}
