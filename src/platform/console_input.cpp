// Reading the console's standard input: the same C streams on every system.

#include <cstdio>

#include "platform/platform.hpp"

namespace platform {

bool consoleReadCharacter() { return std::getchar() != EOF; }

std::optional<std::string> consoleReadLine() {
    std::string line;
    for (int c = std::getchar(); c != '\n'; c = std::getchar()) {
        if (c == EOF) return std::nullopt;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace platform
