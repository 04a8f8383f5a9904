#include "driver/command_line.hpp"

#include <optional>

namespace {

constexpr std::string_view configEquals = "--config=";

struct Reading {
    std::optional<CommandLine::Request> answer;  // the first --help or --version
    bool wrong = false;
    bool calibrate = false;
    std::optional<std::string> settingsFile;
};

void readConfig(Reading& reading, std::optional<std::string_view> file) {
    if (!file || file->empty() || reading.settingsFile) reading.wrong = true;
    else reading.settingsFile = std::string(*file);
}

}  // namespace

CommandLine readCommandLine(std::span<const std::string_view> words) {
    Reading reading;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word == "--help" || word == "--version") {
            if (!reading.answer)
                reading.answer = word == "--help" ? CommandLine::Request::help : CommandLine::Request::version;
        } else if (word == "--calibrate") {
            reading.wrong |= reading.calibrate;
            reading.calibrate = true;
        } else if (word == "--config") {
            readConfig(reading, i + 1 < words.size() ? std::optional(words[++i]) : std::nullopt);
        } else if (word.starts_with(configEquals)) {
            readConfig(reading, word.substr(configEquals.size()));
        } else {
            reading.wrong = true;
        }
    }
    CommandLine line;
    if (reading.answer) line.request = *reading.answer;
    else if (reading.wrong) line.request = CommandLine::Request::usageError;
    if (line.request != CommandLine::Request::run) return line;
    if (reading.calibrate) line.mode = RunMode::calibrate;
    if (reading.settingsFile) line.settingsFile = *reading.settingsFile;
    return line;
}
