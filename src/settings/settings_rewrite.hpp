#pragma once

// New values for some keys of "setting.cfg", written into the file's own bytes: only the value of
// each key's line changes, a key without a line gets one at the end, and every other byte (the
// comments, the line ends) stays as it was.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "settings/settings.hpp"

struct SettingsValue {
    std::string_view key;  // the key's name, as the file spells it: "legUpThreshold"
    std::int32_t Settings::*field = nullptr;  // the field that the key fills
    std::int32_t value = 0;
};

// `disk` is the file as it is on disk, line ends as they are. The new bytes, read back, give the
// file's settings with these values put in; none when they would not (the file does not read
// without error). What the reader never takes as a line (a last line without a line end, what
// follows a 0xFF) stays unread: new lines go before it.
std::optional<std::vector<std::uint8_t>> rewriteSettings(std::span<const std::uint8_t> disk,
                                                         std::span<const SettingsValue> values);
