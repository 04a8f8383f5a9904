#pragma once

// The command line of stepwright, as pure logic over its words (without the program's name).
//
// The words are --calibrate and --config FILE (or --config=FILE), each at most once and in any
// order. As GNU tools do, --help and --version are answered before anything else: the first of
// them on the line wins, whatever else the line holds, a wrong word or a repeat included. The word
// after --config is its FILE, whatever it is, so "--config --help" names a file "--help". Any
// other word, a --config without FILE (or with an empty one) or an option given twice is a usage
// error.

#include <span>
#include <string>
#include <string_view>

#include "driver/driver.hpp"

struct CommandLine {
    enum class Request { run, help, version, usageError };
    Request request = Request::run;
    // For a run:
    RunMode mode = RunMode::walk;
    std::string settingsFile = settingsFileName;
};

CommandLine readCommandLine(std::span<const std::string_view> words);
