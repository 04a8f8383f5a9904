// makeTemporaryDirectory on POSIX: mkdtemp under $TMPDIR, or /tmp.

#include <stdlib.h>

#include "support/files.hpp"

namespace testSupport {

std::filesystem::path makeTemporaryDirectory(std::string_view prefix) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    std::string pattern = base + "/" + std::string(prefix) + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

}  // namespace testSupport
