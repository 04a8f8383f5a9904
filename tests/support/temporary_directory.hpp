#pragma once

// A fresh directory for one test, and the file reads and writes the tests make in it (files.hpp).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.hpp"

namespace testSupport {

// Whether the directory outlives a failed test, for a look at what the run left.
enum class KeepAfterFailure { no, yes };

// A new directory made by makeTemporaryDirectory, removed with everything in it at the end of the
// test.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(std::string_view prefix = "stepwright-test",
                                KeepAfterFailure keep = KeepAfterFailure::no);
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, std::string_view bytes) const { writeFile(path_ / name, bytes); }
    std::string read(const std::string& name) const { return readFile(path_ / name); }  // empty when missing
    std::vector<std::string> files() const { return fileNames(path_); }

private:
    std::filesystem::path path_;
    KeepAfterFailure keep_;
};

}  // namespace testSupport
