#pragma once

// Reads back a trace as the simulated controller, the recording keyboard or the VM's player
// and key observer write it: one line per event, "T kind field..." or, about the handle of a
// device beside the first, "T @0xPPPP kind field...".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct TraceLine {
    std::int64_t t = 0;
    // The product id that a line about the handle of a device with a timeline of its own
    // carries ("T @0x2007 kind ..."); 0 for every other line.
    std::uint16_t device = 0;
    std::string kind;
    std::vector<std::string> fields;
    std::string text;  // the line without its time

    // The value of a "name=value" field; empty when there is none.
    std::string named(std::string_view name) const;
    // The hex bytes from field `first` on.
    std::vector<std::uint8_t> bytes(std::size_t first) const;
};

struct Trace {
    bool exists = false;
    std::vector<TraceLine> lines;

    std::vector<TraceLine> ofKind(std::string_view kind) const;
    // Position of the first line of this kind at or after `from`; none when there is none.
    std::optional<std::size_t> find(std::string_view kind, std::size_t from = 0) const;
    // Position of the line "deliver INDEX ..."; none when that report was never delivered.
    std::optional<std::size_t> delivery(int index) const;
    // The lines whose `device` is this one, in order: 0 for the first device's and the rest.
    Trace ofDevice(std::uint16_t device) const;
};

// The trace in the file; a missing file gives a trace that does not exist and has no lines.
Trace readTrace(const std::filesystem::path& path);

}  // namespace sim
