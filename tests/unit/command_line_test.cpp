// The command line read into what it asks for, and its texts as the readable forms give them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/command_line.hpp"
#include "driver/command_line_texts.hpp"
#include "support/readable_texts.hpp"

namespace {

using Request = CommandLine::Request;

struct Case {
    std::vector<std::string_view> words;
    Request request;
    RunMode mode = RunMode::walk;
    std::string settingsFile = "setting.cfg";
};

TEST(CommandLine, IsReadIntoItsRequest) {
    const Case cases[] = {
        {{}, Request::run},
        {{"--calibrate"}, Request::run, RunMode::calibrate},
        {{"--config", "skyrim.cfg"}, Request::run, RunMode::walk, "skyrim.cfg"},
        {{"--config=skyrim.cfg"}, Request::run, RunMode::walk, "skyrim.cfg"},
        {{"--config", "games/up arrow.cfg", "--calibrate"}, Request::run, RunMode::calibrate, "games/up arrow.cfg"},
        {{"--calibrate", "--config", "setting.cfg"}, Request::run, RunMode::calibrate, "setting.cfg"},
        // The word after --config is its file, whatever it looks like.
        {{"--config", "--help"}, Request::run, RunMode::walk, "--help"},
        {{"--config", "-"}, Request::run, RunMode::walk, "-"},
        // --help and --version first, the first of them on the line, whatever else it holds.
        {{"--help"}, Request::help},
        {{"--version"}, Request::version},
        {{"--calibrate", "--version"}, Request::version},
        {{"--version", "--help"}, Request::version},
        {{"--help", "--version", "--help"}, Request::help},
        {{"--bogus", "--help"}, Request::help},
        {{"--config", "a.cfg", "--config", "b.cfg", "--version"}, Request::version},
        {{"--config"}, Request::usageError},
        {{"--config="}, Request::usageError},
        {{"--config", ""}, Request::usageError},
        {{"--calibrate", "--config"}, Request::usageError},
        {{"--calibrate", "--calibrate"}, Request::usageError},
        {{"--config", "a.cfg", "--config=b.cfg"}, Request::usageError},
        {{"--config", "a.cfg", "--config", "a.cfg"}, Request::usageError},
        {{"calibrate"}, Request::usageError},
        {{"--calibrate", "x"}, Request::usageError},
        {{"-h"}, Request::usageError},
        {{"--"}, Request::usageError},
        {{"--Calibrate"}, Request::usageError},
        {{"--calibrate="}, Request::usageError},
        {{"--configs", "a.cfg"}, Request::usageError},
    };
    for (const Case& c : cases) {
        std::string line;
        for (std::string_view word : c.words) line += "[" + std::string(word) + "] ";
        const CommandLine read = readCommandLine(c.words);
        EXPECT_EQ(read.request, c.request) << line;
        if (c.request != Request::run) continue;
        EXPECT_EQ(read.mode, c.mode) << line;
        EXPECT_EQ(read.settingsFile, c.settingsFile) << line;
    }
}

TEST(CommandLineTexts, AreTheShiftJisOfTheirReadableForms) {
    namespace readable = testSupport::readable;
    EXPECT_EQ(commandLineTexts::usage, readable::usage);
    EXPECT_EQ(commandLineTexts::help, testSupport::toShiftJis(readable::help));
    EXPECT_EQ(commandLineTexts::version,
              "stepwright " STEPWRIGHT_VERSION_TEXT "\n"
              "Copyright (c) 2026 the Stepwright authors. MIT License: free to use, change and share, without "
              "warranty.\n");
}

}  // namespace
