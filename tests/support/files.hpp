#pragma once

// The file reads and writes of the tests and the benchmarks, and a fresh directory for a run:
// the GoogleTest-free core of tests/support, on Linux and on Windows alike. One implementation
// of the directory per OS, picked by CMake (temporary_path_posix.cpp, temporary_path_windows.cpp).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testSupport {

// The file's bytes; empty when it is missing.
std::string readFile(const std::filesystem::path& path);
// The file's bytes; none when it is missing.
std::optional<std::string> readExistingFile(const std::filesystem::path& path);
// Creates or truncates the file.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
// The names in the directory, sorted.
std::vector<std::string> fileNames(const std::filesystem::path& directory);

// A new directory named PREFIX-UNIQUE in the system's temporary directory ($TMPDIR or /tmp on
// Linux); empty when none could be made.
std::filesystem::path makeTemporaryDirectory(std::string_view prefix);

}  // namespace testSupport
