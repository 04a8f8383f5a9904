#include <cstdio>
#include <string_view>
#include <vector>

#include "driver/command_line.hpp"
#include "driver/command_line_texts.hpp"
#include "driver/driver.hpp"
#include "platform/platform.hpp"

namespace {

// Through the console as every text of the program: on Windows in code page 932, for the help.
int answer(std::string_view text) {
    platform::beginConsole();
    platform::consoleWrite(text);
    return 0;
}

}  // namespace

// Reads no environment: configuration comes from the settings file alone, setting.cfg unless
// --config names another (command_line.hpp).
int main(int argc, char** argv) {
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    const CommandLine line = readCommandLine(words);
    switch (line.request) {
        case CommandLine::Request::run: return runStepwright(line.mode, SettingsFileNames(line.settingsFile));
        case CommandLine::Request::help:
            return answer(std::string(commandLineTexts::usage) + "\n" + std::string(commandLineTexts::help));
        case CommandLine::Request::version: return answer(commandLineTexts::version);
        case CommandLine::Request::usageError: break;
    }
    std::fwrite(commandLineTexts::usage.data(), 1, commandLineTexts::usage.size(), stderr);
    return 2;
}
