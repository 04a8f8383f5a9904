#pragma once

#include <array>
#include <string_view>

// The fifteen writes of the default "setting.cfg", as Shift_JIS bytes with LF line ends.
extern const std::array<std::string_view, 15> settingsTemplate;
