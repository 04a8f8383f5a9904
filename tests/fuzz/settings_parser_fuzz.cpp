// Any bytes as "setting.cfg": the reader never crashes, never overflows, and gives either
// settings within their bounds or one of its messages. The bytes are read both as they come and
// as read from disk, with each CR LF as one LF.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "platform/text_file.hpp"
#include "settings/settings_parser.hpp"
#include "settings/settings_texts.hpp"

namespace {

bool isKnownMessage(std::string_view message) {
    for (std::string_view known :
         {settingsTexts::lineTooLong, settingsTexts::parseError, settingsTexts::incorrectUpArrowMode,
          settingsTexts::incorrectPrsKeyTime, settingsTexts::incorrectLegUpThreshold, settingsTexts::incorrectDebugDisplay,
          settingsTexts::incorrectDebugLog, settingsTexts::incorrectRunKeyTime, settingsTexts::incorrectAutoReconnect,
          settingsTexts::incorrectAdaptiveDetection, settingsTexts::incorrectScanCodeMode,
          settingsTexts::incorrectGamepadMode, settingsTexts::incorrectGamepadWalkStride,
          settingsTexts::incorrectGamepadRunStride, settingsTexts::incorrectRumble}) {
        if (message == known) return true;
    }
    return false;
}

// Digits alone make every value 0 or more; the stick's running stride is the shorter.
bool withinBounds(const Settings& s) {
    return s.upArrowMode >= 0 && s.prsKeyTime >= 0 && s.legUpThreshold >= 0 && s.debugDisplay >= 0 &&
           s.debugDisplay <= 1 && s.debugLog >= 0 && s.debugLog <= 2 && s.runKeyTime >= 0 && s.autoReconnect >= 0 &&
           s.autoReconnect <= 1 && s.adaptiveDetection >= 0 && s.adaptiveDetection <= 1 && s.scanCodeMode >= 0 &&
           s.scanCodeMode <= 2 && s.gamepadMode >= 0 && s.gamepadMode <= 1 && stickRunStride(s) > 0 &&
           stickRunStride(s) < stickWalkStride(s);
}

void check(const ParseResult<Settings>& parse) {
    if (parse.ok ? !withinBounds(parse.value) : !isKnownMessage(parse.message)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    check(parseSettings(bytes));
    check(parseSettings(platform::fromDiskLineEnds(bytes)));
    return 0;
}
