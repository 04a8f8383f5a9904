/*
 * Writes timestamped event lines to the file the environment names, through one process-wide
 * record of clock and file. traceFormat formats its text and hands it to traceLine, whose time
 * reading calls beginTrace, so whichever function comes first starts the clock.
 */
#include "sim/trace.hpp"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace sim {

namespace {

struct Trace {
    bool begun = false;
    std::FILE* file = nullptr;
    std::chrono::steady_clock::time_point start;
};

Trace& trace() {
    static Trace instance;
    return instance;
}

}  // namespace

void beginTrace() {
    Trace& t = trace();
    if (t.begun) return;
    t.begun = true;
    t.start = std::chrono::steady_clock::now();
    if (const char* path = std::getenv("STEPWRIGHT_SIM_TRACE"); path != nullptr && *path != '\0')
        t.file = std::fopen(path, "wb");  // the same bytes on every OS
}

std::int64_t traceMilliseconds() {
    beginTrace();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - trace().start)
        .count();
}

void traceLine(std::string_view text) {
    const std::int64_t now = traceMilliseconds();
    std::FILE* file = trace().file;
    if (file == nullptr) return;
    // The precision bounds the print by the view's length, since a string_view need not end in a
    // null character.
    std::fprintf(file, "%lld %.*s\n", static_cast<long long>(now), static_cast<int>(text.size()), text.data());
    std::fflush(file);
}

void traceFormat(const char* format, ...) {
    // Longer text is cut to 1023 characters and the terminating null.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    traceLine(line);
}

void appendHex(char* out, std::size_t outSize, const std::uint8_t* bytes, std::size_t count) {
    std::size_t used = std::char_traits<char>::length(out);
    // `out` must already hold a null-terminated string. A later byte needs a space, two digits and
    // the null, hence 4; bytes that no longer fit are dropped.
    for (std::size_t i = 0; i < count && used + 4 < outSize; ++i)
        used += static_cast<std::size_t>(std::snprintf(out + used, outSize - used, i == 0 ? "%02x" : " %02x", bytes[i]));
}

}  // namespace sim
