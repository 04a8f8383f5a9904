#pragma once

// Runs a program as a process in a working directory of its own, with standard input from
// /dev/null and a time limit, and gives back its exit status and output.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace replayTest {

struct ProcessResult {
    int status = -1;  // exit status, or minus the signal that ended the process
    bool timedOut = false;
    std::string out;
    std::string err;
};

// `environment` is added to the test's own, less its STEPWRIGHT_SIM_ variables.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory,
                         const std::vector<std::string>& environment = {},
                         std::chrono::seconds limit = std::chrono::seconds(60));

// The file's bytes; empty when it is missing.
std::string readFile(const std::filesystem::path& path);

// A fresh directory, removed with everything in it at the end of the test.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;  // empty when missing
    std::vector<std::string> files() const;           // names, sorted

private:
    std::filesystem::path path_;
};

}  // namespace replayTest
