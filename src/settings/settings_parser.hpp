#pragma once

// The reader of "setting.cfg", as pure logic over the file's bytes.

#include <cstdint>
#include <span>
#include <string_view>

#include "settings/settings.hpp"

struct SettingsParse {
    bool ok = false;
    Settings settings;          // when ok
    std::string_view message;   // when not ok: the one console message, exactly as printed
};

// `text` is the file as the reader sees it, with each CR LF already read as one LF.
SettingsParse parseSettings(std::span<const std::uint8_t> text);
