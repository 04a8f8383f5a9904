#pragma once

// The output reports the controller must receive, written out byte by byte on their own so that
// the tests do not take them from the code under test.

#include <cstdint>
#include <vector>

namespace testSupport {

// One subcommand output report: id 0x01, the packet number, eight bytes of rumble data left at
// zero, the subcommand and its argument, zeros to byte 48.
inline std::vector<std::uint8_t> subcommandReport(std::uint8_t packetNumber, std::uint8_t subcommand,
                                                  std::uint8_t argument) {
    std::vector<std::uint8_t> report(49, 0);
    report[0] = 0x01;
    report[1] = packetNumber;
    report[10] = subcommand;
    report[11] = argument;
    return report;
}

}  // namespace testSupport
