#pragma once

// Starts a program as a child process with its standard streams on files: what the tests'
// process runner and the benchmarks' runner share. Free of GoogleTest, for the benchmarks.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testSupport {

struct Spawn {
    std::string program{};
    std::vector<std::string> arguments{};
    std::filesystem::path workingDirectory{};  // the caller's own when empty
    // The caller's environment less the variables whose names start with `withoutPrefix` (none
    // when it is empty), then these "NAME=value" entries.
    std::string_view withoutPrefix{};
    std::vector<std::string> environment{};
    std::filesystem::path output{};  // standard output, created or truncated
    std::filesystem::path errors{};  // standard error, created or truncated
    // A process group of its own, as a shell's job has: Ctrl+Z's default action then stops it,
    // where the kernel would discard it in an orphaned group.
    bool ownProcessGroup = false;
    // Signals that the program starts with ignored, as under `nohup` or in a script's
    // background job.
    std::vector<int> ignoredSignals{};
    // When 0 or more, standard output goes to this descriptor (a pipe's writing end) instead of
    // `output`; the caller closes its own copy.
    int outputDescriptor = -1;
    // Standard input from this file when given; /dev/null otherwise.
    std::filesystem::path input{};
};

// Starts the program with standard input from `input` or /dev/null; gives its process id, or -1 when no
// process could be made. A child that cannot be set up or cannot run the program exits with 127.
pid_t spawnProcess(const Spawn& spawn);

}  // namespace testSupport
