// loadSettings: "setting.cfg" read, or created from the template when there is none, and parsed.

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

bool writeTemplate() {
    platform::TextFileWriter file;
    if (!file.open(settingsFileName, platform::TextFileWriter::Mode::create)) return false;
    for (std::string_view text : settingsTemplate) file.write(text);
    file.close();  // write results are not examined: keys that did not reach the disk stay 0
    return true;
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
    const SettingsParse parse = parseSettings(content.bytes);
    if (!parse.ok) failWith(parse.message);
    return parse.settings;
}
