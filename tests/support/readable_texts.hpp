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
inline constexpr std::string_view batteryLow = "Joy-Con(L)の電池残量が少なくなっています - Joy-Con(L) battery low\n";
inline constexpr std::string_view batteryCritical =
    "Joy-Con(L)の電池残量がほとんどありません - Joy-Con(L) battery almost empty\n";
inline constexpr std::string_view batteryProbablyEmpty =
    "電池切れの可能性があります - the battery is probably empty: charge the Joy-Con(L)\n";
inline constexpr std::string_view cannotCreateKeyboard = "仮想キーボードを作成できません - cannot create the virtual keyboard: ";
// What fixes the virtual keyboard: no uinput module, no access to /dev/uinput, anything else.
inline constexpr std::string_view noUinputHint =
    "uinputモジュールが読み込まれていません: sudo modprobe uinput で読み込むか、起動時に読み込むStepwrightパッケージを"
    "インストールしてください。\n"
    "The uinput module is not loaded: load it with sudo modprobe uinput, or install the Stepwright package, which loads "
    "it at every boot.\n";
inline constexpr std::string_view noUinputAccessHint =
    "/dev/uinputに書き込めません: StepwrightパッケージかREADMEのudevルール(packaging/linux/70-stepwright.rules)を"
    "インストールしてから、ログアウトしてログインし直してください。\n"
    "/dev/uinput is not writable: install the Stepwright package, or the udev rule packaging/linux/70-stepwright.rules "
    "as the README says, then log out and log in again.\n";
inline constexpr std::string_view keyboardReadmeHint =
    "READMEの「Linux: access to the controller and the keyboard」をご覧ください。\n"
    "See \"Linux: access to the controller and the keyboard\" in the README.\n";
inline constexpr std::string_view cannotCreateGamepad = "仮想ゲームパッドを作成できません - cannot create the virtual gamepad: ";
// gamepadMode 1 where there is no virtual gamepad: the keys instead.
inline constexpr std::string_view noGamepadOnWindows =
    "gamepadMode: Windowsには仮想ゲームパッドがないので、キーを使います\n"
    "gamepadMode: no virtual gamepad on Windows, using the keys\n";
inline constexpr std::string_view enterPrompt = "DEBUG:PRESS ENTER KEY TO CLOSE THIS WINDOW";
inline constexpr std::string_view closingPrompt = "Enterキーを押すと閉じます - press Enter to close";

}  // namespace readable

}  // namespace testSupport
