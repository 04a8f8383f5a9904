#pragma once

// The traces of the virtual Joy-Con player and the key observer inside the test VM.
//
// T is CLOCK_MONOTONIC in milliseconds, which the kernel counts from its boot: both programs run
// in the one VM, so their lines share one time base without an origin passed between them, and
// the host side can set a key event against the output reports and the scenario's timeline.

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "sim/trace_reader.hpp"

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

// A key event as the observer and the watchers write it: "T KIND [FIELD...] CODE VALUE", the
// value 1 for down and 0 for up (and 2 for a repeat, where a trace has them).
struct KeyEvent {
    std::int64_t at = 0;
    int code = 0;
    int value = 0;

    bool down() const { return value == 1; }
    bool operator==(const KeyEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const KeyEvent& key);

// The text of the line after its kind: the fields, with a name at the end as it was written.
std::string afterKind(const sim::TraceLine& line);
// That text of each line of `kind`, in the trace's order.
std::vector<std::string> textsOfKind(const std::vector<sim::TraceLine>& trace, std::string_view kind);

// The key events of the lines of `kind` whose fields before the code and the value start with
// `prefix`, in the trace's order.
std::vector<KeyEvent> keyEvents(const std::vector<sim::TraceLine>& trace, std::string_view kind = "evkey",
                                const std::vector<std::string>& prefix = {});

}  // namespace vm
