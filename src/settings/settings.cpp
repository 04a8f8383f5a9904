// loadSettings: the settings file read, or created from the template when there is none, and parsed.

#include <cstdio>
#include <string>

#include "platform/platform.hpp"
#include "platform/text_file.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_parser.hpp"
#include "settings/settings_template.hpp"
#include "settings/settings_texts.hpp"

namespace {

[[noreturn]] void failWith(std::string_view message) {
    platform::consoleWrite(message);
    platform::endProcess(1);
}

// A template that did not reach the disk whole (a full disk) is removed: read back, it would give
// every missing key 0, and as an existing file it would never be written again.
bool writeTemplate(const char* path) {
    platform::TextFileWriter file;
    if (!file.open(path, platform::TextFileWriter::Mode::create)) return false;
    bool written = true;
    for (std::string_view text : settingsTemplate) written &= file.write(text);
    written &= file.close();
    if (!written) std::remove(path);
    return written;
}

// A file that exists is never written, even when it cannot be read; the template is written
// once at most, and a fresh file that still cannot be read is an error, not a reason to retry.
platform::TextFileContent readOrCreate(const char* path) {
    platform::TextFileContent content = platform::readTextFile(path);
    if (content.status != platform::ReadStatus::missing || !writeTemplate(path)) return content;
    return platform::readTextFile(path);
}

// The parser's messages name setting.cfg; one about another file names that file, as it was given.
std::string namingFile(std::string_view message, const char* file) {
    const std::string_view fixedName = settingsFileName;
    if (!message.starts_with(fixedName)) return std::string(message);
    return platform::consoleTextOf(file) + std::string(message.substr(fixedName.size()));
}

}  // namespace

Settings loadSettings(const char* file) {
    const platform::TextFileContent content = readOrCreate(file);
    if (content.status != platform::ReadStatus::ok) failWith(settingsTexts::fileError);
    const ParseResult<Settings> parse = parseSettings(content.bytes);
    if (!parse.ok) failWith(namingFile(parse.message, file));
    return parse.value;
}
