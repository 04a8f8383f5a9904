#pragma once

// Files in text mode, the same on every OS: each line feed written reaches the disk as CR LF,
// and a CR LF pair read reaches the reader as one line feed; any other CR is an ordinary byte.
// The translation is done here rather than by the C library, whose Windows text mode would
// also stop reading at a Ctrl-Z byte.

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace platform {

enum class ReadStatus { ok, missing, unreadable };

struct TextFileContent {
    ReadStatus status = ReadStatus::missing;
    std::vector<std::uint8_t> bytes;  // with CR LF read as LF
};

// Reads the whole file. `missing` only when no file of that name exists; a file that exists
// but cannot be opened or read (a directory, no permission) is `unreadable`.
TextFileContent readTextFile(const char* path);
// The same with the bytes as they are on disk, line ends untouched.
TextFileContent readDiskFile(const char* path);

// Turns every LF into CR LF, for writing.
std::vector<std::uint8_t> toDiskLineEnds(std::string_view text);
// Turns every CR LF into LF, for reading.
std::vector<std::uint8_t> fromDiskLineEnds(const std::vector<std::uint8_t>& disk);

// A buffered text-mode output file. Nothing is flushed until the buffer fills or the file is
// closed. write and close tell whether the bytes were taken; a caller that does not need to know
// (the debug log) leaves the result aside.
class TextFileWriter {
public:
    TextFileWriter() = default;
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;
    ~TextFileWriter() { close(); }

    enum class Mode { create, append };  // create empties an existing file
    bool open(const char* path, Mode mode);
    bool isOpen() const { return file_ != nullptr; }
    bool write(std::string_view text);
    void flush();
    // False when what was written could not all be stored (a full disk) or there was no file.
    bool close();

private:
    std::FILE* file_ = nullptr;
};

}  // namespace platform
