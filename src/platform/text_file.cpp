#include "platform/text_file.hpp"

#include <cerrno>

namespace platform {

std::vector<std::uint8_t> fromDiskLineEnds(const std::vector<std::uint8_t>& disk) {
    std::vector<std::uint8_t> text;
    text.reserve(disk.size());
    for (std::size_t i = 0; i < disk.size(); ++i) {
        if (disk[i] == '\r' && i + 1 < disk.size() && disk[i + 1] == '\n') continue;
        text.push_back(disk[i]);
    }
    return text;
}

std::vector<std::uint8_t> toDiskLineEnds(std::string_view text) {
    std::vector<std::uint8_t> disk;
    disk.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') disk.push_back('\r');
        disk.push_back(static_cast<std::uint8_t>(c));
    }
    return disk;
}

TextFileContent readTextFile(const char* path) {
    TextFileContent content;
    errno = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        content.status = errno == ENOENT ? ReadStatus::missing : ReadStatus::unreadable;
        return content;
    }
    std::vector<std::uint8_t> disk;
    std::uint8_t chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) disk.insert(disk.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        content.status = ReadStatus::unreadable;
        return content;
    }
    content.status = ReadStatus::ok;
    content.bytes = fromDiskLineEnds(disk);
    return content;
}

bool TextFileWriter::open(const char* path, Mode mode) {
    close();
    file_ = std::fopen(path, mode == Mode::create ? "wb" : "ab");
    return file_ != nullptr;
}

void TextFileWriter::write(std::string_view text) {
    if (file_ == nullptr) return;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        std::fwrite(text.data() + start, 1, i - start, file_);
        std::fwrite("\r\n", 1, 2, file_);
        start = i + 1;
    }
    std::fwrite(text.data() + start, 1, text.size() - start, file_);
}

void TextFileWriter::flush() {
    if (file_ != nullptr) std::fflush(file_);
}

void TextFileWriter::close() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace platform
