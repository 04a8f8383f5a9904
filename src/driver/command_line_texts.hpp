#pragma once

// What the program prints for its command line, beside its run: the usage line, the help and the
// version. The Japanese texts are Shift_JIS bytes (code page 932), each beside its readable form
// in command_line_texts.cpp.

#include <string_view>

namespace commandLineTexts {

// One line: on standard error after a wrong command line, and first in the help.
extern const std::string_view usage;
// What the program does, its options and where its settings and log go, in Japanese and English:
// printed after the usage line and an empty line.
extern const std::string_view help;
// "stepwright VERSION", then the licence in one line.
extern const std::string_view version;

}  // namespace commandLineTexts
