#pragma once

// printf-style formatting into a std::string, for the tool's short texts.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

template <class... Values>
std::string formatText(const char* pattern, Values... values) {
    std::array<char, 512> text{};
    const int length = std::snprintf(text.data(), text.size(), pattern, values...);
    if (length <= 0) return {};
    return std::string(text.data(), std::min<std::size_t>(static_cast<std::size_t>(length), text.size() - 1));
}
