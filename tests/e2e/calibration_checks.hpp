#pragma once

// What the e2e cases of the guided calibration read from a run: the settings file's values, the
// player lamps sent, and the texts about setting.cfg.

#include <regex>
#include <string>
#include <vector>

#include "harness.hpp"

namespace e2e {

// The texts about the settings file, naming setting.cfg.
inline const std::string savePrompt = texts::calibration::aboutSettingsFile(texts::calibration::savePrompt);
inline const std::string saved = texts::calibration::aboutSettingsFile(texts::calibration::saved);

// The value of the key's line in the settings file; -1 when there is none.
inline int valueOf(const std::string& settings, const std::string& key) {
    std::smatch match;
    if (!std::regex_search(settings, match, std::regex("\n" + key + " = ([0-9]+)\r?\n"))) return -1;
    return std::stoi(match[1]);
}

// The player lamps that a device was sent, in order.
inline std::vector<int> lampsShown(const Trace& trace) {
    std::vector<int> lamps;
    for (const TraceLine& line : trace.ofKind("write")) {
        const std::vector<std::uint8_t> bytes = line.bytes(1);
        if (bytes.size() > 11 && bytes[10] == 0x30) lamps.push_back(bytes[11]);
    }
    return lamps;
}

}  // namespace e2e
