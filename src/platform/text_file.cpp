/*
 * Carries text between memory, where lines end in LF, and the disk, where they end in CR LF.
 * Reading takes the raw bytes first and translates them afterwards; the writer translates as it
 * goes. Files are opened in binary mode, so the C library adds no translation of its own.
 */
#include "platform/text_file.hpp"

#include <cerrno>
#include <utility>

namespace platform {

std::vector<std::uint8_t> fromDiskLineEnds(const std::vector<std::uint8_t>& disk) {
    std::vector<std::uint8_t> text;
    text.reserve(disk.size());
    for (std::size_t i = 0; i < disk.size(); ++i) {
        // Drops only the CR; the LF is copied on the next turn, so CR CR LF gives CR LF. A CR as
        // the last byte stays.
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
    TextFileContent content = readDiskFile(path);
    if (content.status == ReadStatus::ok) content.bytes = fromDiskLineEnds(content.bytes);
    return content;
}

TextFileContent readDiskFile(const char* path) {
    TextFileContent content;
    // Cleared so that an ENOENT left by an earlier call cannot pass for a missing file.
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
    // fread gives 0 at the end and on an error alike; only the stream can tell which, and only
    // before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        content.status = ReadStatus::unreadable;
        return content;
    }
    content.status = ReadStatus::ok;
    content.bytes = std::move(disk);
    return content;
}


bool TextFileWriter::open(const char* path, Mode mode) {
    close();
    file_ = std::fopen(path, mode == Mode::create ? "wb" : "ab");
    return file_ != nullptr;
}

bool TextFileWriter::write(std::string_view text) {
    if (file_ == nullptr) return false;
    bool taken = true;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        // An empty line writes 0 bytes and counts as taken. A failure is remembered in `taken`,
        // but the rest is still tried.
        taken &= std::fwrite(text.data() + start, 1, i - start, file_) == i - start;
        taken &= std::fwrite("\r\n", 1, 2, file_) == 2;
        start = i + 1;
    }
    taken &= std::fwrite(text.data() + start, 1, text.size() - start, file_) == text.size() - start;
    return taken;
}

void TextFileWriter::flush() {
    if (file_ != nullptr) std::fflush(file_);
}

bool TextFileWriter::close() {
    if (file_ == nullptr) return false;
    // Catches writes that failed earlier; fclose reports the last flush.
    const bool failed = std::ferror(file_) != 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed && !failed;
}

}  // namespace platform
