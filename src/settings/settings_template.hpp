#pragma once

#include <array>
#include <string_view>

#include "settings/settings.hpp"

// The fifteen writes of the default "setting.cfg", as Shift_JIS bytes with LF line ends.
extern const std::array<std::string_view, 15> settingsTemplate;

// The settings that the template gives, read from it as the program would read the file.
Settings templateSettings();
