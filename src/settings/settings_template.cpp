#include "settings/settings_template.hpp"

#include <cstdint>
#include <string>

#include "settings/settings_parser.hpp"

using namespace std::string_view_literals;

// Written one after another, nothing between them: 20 lines, 586 bytes before the line feeds
// become CR LF on disk. Each write's readable form stands above it. Write 13 repeats write 10,
// so "#0 = 通常(normal)" stands under both debugDisplay and debugLog.
const std::array<std::string_view, 15> settingsTemplate = {
    // #シャープより後はコメントです(The text after Sharp is a comment)\n\n
    "#\x83V\x83\x83\x81[\x83v\x82\xe6\x82\xe8\x8c\xe3\x82\xcd\x83R\x83\x81\x83\x93\x83g\x82\xc5\x82\xb7"
    "(The text after Sharp is a comment)\n\n"sv,
    // upArrowMode = 0\n
    "upArrowMode = 0\n"sv,
    // #1にすると↑キーモードになります(when change value to 1, program runs UpArrow Key mode)\n\n
    "#1\x82\xc9\x82\xb7\x82\xe9\x82\xc6\x81\xaa\x83L\x81[\x83\x82\x81[\x83h\x82\xc9\x82\xc8\x82\xe8\x82\xdc\x82\xb7"
    "(when change value to 1, program runs UpArrow Key mode)\n\n"sv,
    // prsKeyTime = 1000\n
    "prsKeyTime = 1000\n"sv,
    // #足を上げたときにキーが押される時間(key hold time when leg up)\n
    "#\x91\xab\x82\xf0\x8f\xe3\x82\xb0\x82\xbd\x82\xc6\x82\xab\x82\xc9\x83L\x81[\x82\xaa\x89\x9f\x82\xb3\x82\xea"
    "\x82\xe9\x8e\x9e\x8a\xd4(key hold time when leg up)\n"sv,
    // #単位はミリ秒(the unit is milliseconds.)\n\n
    "#\x92P\x88\xca\x82\xcd\x83~\x83\x8a\x95"
    "b(the unit is milliseconds.)\n\n"sv,
    // legUpThreshold = 2000\n
    "legUpThreshold = 2000\n"sv,
    // #足上げ判定の閾値(threshold for foot lift judgment)\n\n
    "#\x91\xab\x8f\xe3\x82\xb0\x94\xbb\x92\xe8\x82\xcc\xe8\x87\x92l(threshold for foot lift judgment)\n\n"sv,
    // debugDisplay = 0\n
    "debugDisplay = 0\n"sv,
    // #0 = 通常(normal)\n
    "#0 = \x92\xca\x8f\xed(normal)\n"sv,
    // #1 = デバッグ情報の表示(display debug information)\n\n
    "#1 = \x83"
    "f\x83o\x83"
    "b\x83O\x8f\xee\x95\xf1\x82\xcc\x95\x5c\x8e\xa6(display debug information)\n\n"sv,
    // debugLog = 0\n
    "debugLog = 0\n"sv,
    // #0 = 通常(normal)\n
    "#0 = \x92\xca\x8f\xed(normal)\n"sv,
    // #1 = デバッグ情報の記録(log debug information)\n
    "#1 = \x83"
    "f\x83o\x83"
    "b\x83O\x8f\xee\x95\xf1\x82\xcc\x8bL\x98^(log debug information)\n"sv,
    // #2 = パケット生データの記録(record raw packet data)\n
    "#2 = \x83p\x83P\x83"
    "b\x83g\x90\xb6\x83"
    "f\x81[\x83^\x82\xcc\x8bL\x98^(record raw packet data)\n"sv,
};

Settings templateSettings() {
    std::string text;
    for (std::string_view write : settingsTemplate) text += write;
    const auto bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return parseSettings({bytes, text.size()}).value;
}
