/*
 * Moves whole files between disk and strings in binary mode, so that line ends pass unchanged on
 * Windows too.
 */
#include "support/files.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testSupport {

std::optional<std::string> readExistingFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream content;
    // An empty file inserts nothing and gives an empty string, which a caller can still tell from
    // the nullopt of a file that did not open.
    content << file.rdbuf();
    return content.str();
}

std::string readFile(const fs::path& path) { return readExistingFile(path).value_or(""); }

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> fileNames(const fs::path& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // The directory iterator promises no order; sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testSupport
