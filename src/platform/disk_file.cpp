// A file written whole and through to the disk: apart from text_file.cpp, which stays free of the
// OS file (the settings reader's fuzz target compiles it alone).

#include "platform/platform.hpp"
#include "platform/text_file.hpp"

namespace platform {

bool writeDiskFile(const char* path, std::span<const std::uint8_t> bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    bool stored = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    stored &= std::fflush(file) == 0;
    stored &= flushToDisk(file);
    stored &= std::ferror(file) == 0;
    stored &= std::fclose(file) == 0;
    return stored;
}

}  // namespace platform
