// loadSettings: "setting.cfg" read, or created from the template when there is none, and parsed.

#include <cstdio>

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
bool writeTemplate() {
    platform::TextFileWriter file;
    if (!file.open(settingsFileName, platform::TextFileWriter::Mode::create)) return false;
    bool written = true;
    for (std::string_view text : settingsTemplate) written &= file.write(text);
    written &= file.close();
    if (!written) std::remove(settingsFileName);
    return written;
}

// A file that exists is never written, even when it cannot be read; the template is written
// once at most, and a fresh file that still cannot be read is an error, not a reason to retry.
platform::TextFileContent readOrCreate() {
    platform::TextFileContent content = platform::readTextFile(settingsFileName);
    if (content.status != platform::ReadStatus::missing || !writeTemplate()) return content;
    return platform::readTextFile(settingsFileName);
}

}  // namespace

Settings loadSettings() {
    const platform::TextFileContent content = readOrCreate();
    if (content.status != platform::ReadStatus::ok) failWith(settingsTexts::fileError);
    const ParseResult<Settings> parse = parseSettings(content.bytes);
    if (!parse.ok) failWith(parse.message);
    return parse.value;
}
