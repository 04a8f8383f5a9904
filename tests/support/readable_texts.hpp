#pragma once

// The program's console texts in their readable form, as a UTF-8 console shows them, written
// out here on their own so that the tests do not take them from the code under test. The
// program holds the Japanese ones as Shift_JIS bytes: toShiftJis gives those bytes.

#include <array>
#include <string>
#include <string_view>

namespace testSupport {

// The text converted from UTF-8 to Shift_JIS (code page 932), as `iconv -f UTF-8 -t CP932`
// gives it; a text that does not convert fails the test.
std::string toShiftJis(std::string_view utf8);

namespace readable {

inline constexpr std::string_view bannerTop = "+----------------------+\n";
inline constexpr std::string_view bannerBottom = "+----------------------+\n\n";
inline constexpr std::string_view initializing = "初期化中 - Now initializing";
inline constexpr std::string_view initializeComplete = "\r初期化完了！ - initialize complete!\n\n";

inline constexpr std::array<std::string_view, 11> instructions = {
    "Japanese:\n",
    "Joy-Con(L)をホルスターに挿入し、足に装着してください。\n",
    "変換を開始するにはJoy-Con(L)のSLボタンを押してください(押し間違い防止のため、長めに押してください)。\n",
    "もう一度押すと変換を停止します。\n",
    "SRボタンを押すと変換を停止してプログラムを終了します。\n",
    "\n",
    "English:\n",
    "Insert Joy-Con(L) to holster, wear it to leg.\n",
    "Press SL button of Joy-Con(L) to convert start(press for a while to prevent mistouch).\n",
    "Press SL button again to stop the convert.\n",
    "Press SR button to stop convert and this program.\n\n",
};

inline constexpr std::string_view notFound = "Joy-Con(L)が見つかりません - Joy-Con(L) not found\n";
inline constexpr std::string_view cannotOpen = "Joy-Con(L)を開けません - cannot open Joy-Con(L)\n";
inline constexpr std::string_view connectionLost = "Joy-Con(L)との接続が切れました - Joy-Con(L) connection lost\n";
inline constexpr std::string_view waiting = "Joy-Con(L)を待っています - waiting for Joy-Con(L)\n";
inline constexpr std::string_view connected = "Joy-Con(L)に接続しました - Joy-Con(L) connected\n";
inline constexpr std::string_view gameRunsElevated =
    "ゲームが管理者として実行されているため、キーが届きません。Stepwrightも管理者として実行してください - the game "
    "runs as administrator, so Windows drops the keys: run Stepwright as administrator too\n";
inline constexpr std::string_view cannotCreateKeyboard = "仮想キーボードを作成できません - cannot create the virtual keyboard: ";
inline constexpr std::string_view enterPrompt = "DEBUG:PRESS ENTER KEY TO CLOSE THIS WINDOW";
inline constexpr std::string_view closingPrompt = "Enterキーを押すと閉じます - press Enter to close";

}  // namespace readable

}  // namespace testSupport
