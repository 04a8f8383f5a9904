#pragma once

// The reader of "setting.cfg", as pure logic over the file's bytes.

#include <cstdint>
#include <span>

#include "parsing/parse_result.hpp"
#include "settings/settings.hpp"

// `text` is the file as the reader sees it, with each CR LF already read as one LF. When it is
// refused, the message is the one console message, exactly as printed; no line is named.
ParseResult<Settings> parseSettings(std::span<const std::uint8_t> text);
