#pragma once

// The traces of the virtual Joy-Con player and the key observer inside the test VM.
//
// T is CLOCK_MONOTONIC in milliseconds, which the kernel counts from its boot: both programs run
// in the one VM, so their lines share one time base without an origin passed between them, and
// the host side can set a key event against the output reports and the scenario's timeline.

#include <cstdint>
#include <cstdio>
#include <string>

namespace vm {

std::int64_t monotonicMilliseconds();

class TraceFile {
public:
    // Creates or truncates the file; false when it cannot be written.
    bool open(const std::string& path);
    // Writes "T <text>\n" with T now, or with the given time, and flushes it at once, so that
    // the line survives however the program is ended.
    void line(const std::string& text);
    void line(std::int64_t at, const std::string& text);
    ~TraceFile();

private:
    std::FILE* file = nullptr;
};

// "LEN HEX..." as a write line carries it: two lower-case digits a byte, single spaces.
std::string lengthAndHex(const std::uint8_t* bytes, std::size_t count);

}  // namespace vm
