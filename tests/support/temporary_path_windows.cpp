// makeTemporaryDirectory on Windows: the process id, the tick count and a serial number under
// the temporary directory, tried until one is new.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <system_error>

#include "support/files.hpp"

namespace testSupport {

std::filesystem::path makeTemporaryDirectory(std::string_view prefix) {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) return {};
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string unique = std::string(prefix) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                                   std::to_string(GetTickCount()) + "-" + std::to_string(++serial);
        const std::filesystem::path directory = temporary / unique;
        if (std::filesystem::create_directory(directory, error)) return directory;
    }
    return {};
}

}  // namespace testSupport
