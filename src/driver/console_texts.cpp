#include "driver/console_texts.hpp"

#include "driver/version.hpp"

namespace consoleTexts {

namespace {

// With the two bars this makes 24 columns. The banner's fixed lines are typed to that width, so
// they have to change with it.
constexpr std::size_t innerWidth = 22;  // between the two bars

// Owns the characters that the banner's fourth line only views. It has to stay above the banner:
// objects in one file are initialized in order of definition, and an earlier view would read a
// string not yet constructed.
const std::string bannerVersion = versionLine(STEPWRIGHT_VERSION);

}  // namespace

// The version comes without its 'v'. For "1.0.0" the length is 6 and the room 16, so 8 spaces go
// on each side.
std::string versionLine(std::string_view version) {
    const std::size_t length = version.size() + 1;  // with the 'v'
    // The sizes are unsigned: for a version of 22 characters or more the subtraction would wrap to
    // a huge count of spaces. With no room, such a version is written in full and the line grows
    // wider.
    const std::size_t room = length < innerWidth ? innerWidth - length : 0;
    std::string line;
    line.reserve(innerWidth + 3);
    line.push_back('|');
    line.append(room / 2, ' ');
    line.push_back('v');
    line.append(version);
    // The right side takes the odd space: "1.10.0" leaves room for 15, so 7 go left and 8 right.
    line.append(room - room / 2, ' ');
    line.append("|\n");
    return line;
}

const std::array<std::string_view, 5> banner = {
    "+----------------------+\n",
    "|      Stepwright      |\n",
    "|   lift a leg, walk   |\n",
    bannerVersion,
    "+----------------------+\n\n",
};

// 初期化中 - Now initializing
const std::string_view initializing = "\x8f\x89\x8a\xfa\x89\xbb\x92\x86 - Now initializing";
// \r初期化完了！ - initialize complete!\n\n
const std::string_view initializeComplete =
    "\r\x8f\x89\x8a\xfa\x89\xbb\x8a\xae\x97\xb9\x81I - initialize complete!\n\n";

// A hex escape takes in every hex digit that follows, so a letter from A to F that is a byte of
// its own has to start a new literal: "\x81B" would be one escape too large for a char. Adjacent
// literals are joined only after their escapes are read.
const std::array<std::string_view, 11> instructions = {
    "Japanese:\n",
    // Joy-Con(L)をホルスターに挿入し、足に装着してください。
    "Joy-Con(L)\x82\xf0\x83z\x83\x8b\x83X\x83^\x81[\x82\xc9\x91}\x93\xfc\x82\xb5\x81"
    "A\x91\xab\x82\xc9\x91\x95\x92\x85\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81"
    "B\n",
    // 変換を開始するにはJoy-Con(L)のSLボタンを押してください(押し間違い防止のため、長めに押してください)。
    "\x95\xcf\x8a\xb7\x82\xf0\x8aJ\x8en\x82\xb7\x82\xe9\x82\xc9\x82\xcdJoy-Con(L)\x82\xccSL\x83{\x83^\x83\x93"
    "\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2(\x89\x9f\x82\xb5\x8a\xd4\x88\xe1\x82\xa2"
    "\x96h\x8e~\x82\xcc\x82\xbd\x82\xdf\x81"
    "A\x92\xb7\x82\xdf\x82\xc9\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2)\x81"
    "B\n",
    // もう一度押すと変換を停止します。
    "\x82\xe0\x82\xa4\x88\xea\x93x\x89\x9f\x82\xb7\x82\xc6\x95\xcf\x8a\xb7\x82\xf0\x92\xe2\x8e~\x82\xb5\x82\xdc"
    "\x82\xb7\x81"
    "B\n",
    // SRボタンを押すと変換を停止してプログラムを終了します。
    "SR\x83{\x83^\x83\x93\x82\xf0\x89\x9f\x82\xb7\x82\xc6\x95\xcf\x8a\xb7\x82\xf0\x92\xe2\x8e~\x82\xb5\x82\xc4"
    "\x83v\x83\x8d\x83O\x83\x89\x83\x80\x82\xf0\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81"
    "B\n",
    "\n",
    "English:\n",
    "Insert Joy-Con(L) to holster, wear it to leg.\n",
    "Press SL button of Joy-Con(L) to convert start(press for a while to prevent mistouch).\n",
    "Press SL button again to stop the convert.\n",
    "Press SR button to stop convert and this program.\n\n",
};

const std::array<std::string_view, 11> instructionsRight = {
    "Japanese:\n",
    // Joy-Con(R)をホルスターに挿入し、足に装着してください。
    "Joy-Con(R)\x82\xf0\x83z\x83\x8b\x83X\x83^\x81[\x82\xc9\x91}\x93\xfc\x82\xb5\x81"
    "A\x91\xab\x82\xc9\x91\x95\x92\x85\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81"
    "B\n",
    // 変換を開始するにはJoy-Con(R)のSLボタンを押してください(押し間違い防止のため、長めに押してください)。
    "\x95\xcf\x8a\xb7\x82\xf0\x8aJ\x8en\x82\xb7\x82\xe9\x82\xc9\x82\xcdJoy-Con(R)\x82\xccSL\x83{\x83^\x83\x93"
    "\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2(\x89\x9f\x82\xb5\x8a\xd4\x88\xe1\x82\xa2"
    "\x96h\x8e~\x82\xcc\x82\xbd\x82\xdf\x81"
    "A\x92\xb7\x82\xdf\x82\xc9\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2)\x81"
    "B\n",
    // もう一度押すと変換を停止します。
    "\x82\xe0\x82\xa4\x88\xea\x93x\x89\x9f\x82\xb7\x82\xc6\x95\xcf\x8a\xb7\x82\xf0\x92\xe2\x8e~\x82\xb5\x82\xdc"
    "\x82\xb7\x81"
    "B\n",
    // SRボタンを押すと変換を停止してプログラムを終了します。
    "SR\x83{\x83^\x83\x93\x82\xf0\x89\x9f\x82\xb7\x82\xc6\x95\xcf\x8a\xb7\x82\xf0\x92\xe2\x8e~\x82\xb5\x82\xc4"
    "\x83v\x83\x8d\x83O\x83\x89\x83\x80\x82\xf0\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81"
    "B\n",
    "\n",
    "English:\n",
    "Insert Joy-Con(R) to holster, wear it to leg.\n",
    "Press SL button of Joy-Con(R) to convert start(press for a while to prevent mistouch).\n",
    "Press SL button again to stop the convert.\n",
    "Press SR button to stop convert and this program.\n\n",
};

const std::array<std::string_view, 11> instructionsBoth = {
    "Japanese:\n",
    // Joy-Con(L)とJoy-Con(R)をホルスターに挿入し、左右の足に装着してください。
    "Joy-Con(L)\x82\xc6Joy-Con(R)\x82\xf0\x83z\x83\x8b\x83X\x83^\x81[\x82\xc9\x91}\x93\xfc\x82\xb5\x81"
    "A\x8d\xb6\x89""E\x82\xcc\x91\xab\x82\xc9\x91\x95\x92\x85\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81"
    "B\n",
    // 変換を開始するにはどちらかのJoy-ConのSLボタンを押してください(押し間違い防止のため、長めに押してください)。
    "\x95\xcf\x8a\xb7\x82\xf0\x8aJ\x8en\x82\xb7\x82\xe9\x82\xc9\x82\xcd\x82\xc7\x82\xbf\x82\xe7\x82\xa9\x82\xcc"
    "Joy-Con\x82\xccSL\x83{\x83^\x83\x93\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2(\x89\x9f"
    "\x82\xb5\x8a\xd4\x88\xe1\x82\xa2\x96h\x8e~\x82\xcc\x82\xbd\x82\xdf\x81"
    "A\x92\xb7\x82\xdf\x82\xc9\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2)\x81"
    "B\n",
    // もう一度押すと変換を停止します。
    "\x82\xe0\x82\xa4\x88\xea\x93x\x89\x9f\x82\xb7\x82\xc6\x95\xcf\x8a\xb7\x82\xf0\x92\xe2\x8e~\x82\xb5\x82\xdc"
    "\x82\xb7\x81"
    "B\n",
    // SRボタンを押すと変換を停止してプログラムを終了します。
    "SR\x83{\x83^\x83\x93\x82\xf0\x89\x9f\x82\xb7\x82\xc6\x95\xcf\x8a\xb7\x82\xf0\x92\xe2\x8e~\x82\xb5\x82\xc4"
    "\x83v\x83\x8d\x83O\x83\x89\x83\x80\x82\xf0\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81"
    "B\n",
    "\n",
    "English:\n",
    "Insert Joy-Con(L) and Joy-Con(R) to holsters, wear them to left and right leg.\n",
    "Press SL button of either Joy-Con to convert start(press for a while to prevent mistouch).\n",
    "Press SL button again to stop the convert.\n",
    "Press SR button to stop convert and this program.\n\n",
};

// Joy-Con(L)が見つかりません - Joy-Con(L) not found
const std::string_view notFound =
    "Joy-Con(L)\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1 - Joy-Con(L) not found\n";
// Joy-Con(L)を開けません - cannot open Joy-Con(L)
const std::string_view cannotOpen = "Joy-Con(L)\x82\xf0\x8aJ\x82\xaf\x82\xdc\x82\xb9\x82\xf1 - cannot open Joy-Con(L)\n";
// Joy-Con(L)との接続が切れました - Joy-Con(L) connection lost
const std::string_view connectionLost =
    "Joy-Con(L)\x82\xc6\x82\xcc\x90\xda\x91\xb1\x82\xaa\x90\xd8\x82\xea\x82\xdc\x82\xb5\x82\xbd - Joy-Con(L) "
    "connection lost\n";
// Joy-Con(L)を待っています - waiting for Joy-Con(L)
const std::string_view waiting =
    "Joy-Con(L)\x82\xf0\x91\xd2\x82\xc1\x82\xc4\x82\xa2\x82\xdc\x82\xb7 - waiting for Joy-Con(L)\n";
// Joy-Con(L)に接続しました - Joy-Con(L) connected
const std::string_view connected =
    "Joy-Con(L)\x82\xc9\x90\xda\x91\xb1\x82\xb5\x82\xdc\x82\xb5\x82\xbd - Joy-Con(L) connected\n";

// Joy-Con(L)の電池残量が少なくなっています - Joy-Con(L) battery low
const std::string_view batteryLow =
    "Joy-Con(L)\x82\xcc\x93""d\x92r\x8e""c\x97\xca\x82\xaa\x8f\xad\x82\xc8\x82\xad\x82\xc8\x82\xc1\x82\xc4\x82\xa2\x82\xdc"
    "\x82\xb7 - Joy-Con(L) battery low\n";
// Joy-Con(L)の電池残量がほとんどありません - Joy-Con(L) battery almost empty
const std::string_view batteryCritical =
    "Joy-Con(L)\x82\xcc\x93""d\x92r\x8e""c\x97\xca\x82\xaa\x82\xd9\x82\xc6\x82\xf1\x82\xc7\x82\xa0\x82\xe8\x82\xdc\x82\xb9"
    "\x82\xf1 - Joy-Con(L) battery almost empty\n";
// 電池切れの可能性があります - the battery is probably empty: charge the Joy-Con(L)
const std::string_view batteryProbablyEmpty =
    "\x93""d\x92r\x90\xd8\x82\xea\x82\xcc\x89\xc2\x94\x5c\x90\xab\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7 - the battery is "
    "probably empty: charge the Joy-Con(L)\n";
// Joy-Con(R)が見つかりません - Joy-Con(R) not found
const std::string_view notFoundR =
    "Joy-Con(R)\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1 - Joy-Con(R) not found\n";
// Joy-Con(R)を開けません - cannot open Joy-Con(R)
const std::string_view cannotOpenR = "Joy-Con(R)\x82\xf0\x8aJ\x82\xaf\x82\xdc\x82\xb9\x82\xf1 - cannot open Joy-Con(R)\n";
// Joy-Con(R)との接続が切れました - Joy-Con(R) connection lost
const std::string_view connectionLostR =
    "Joy-Con(R)\x82\xc6\x82\xcc\x90\xda\x91\xb1\x82\xaa\x90\xd8\x82\xea\x82\xdc\x82\xb5\x82\xbd - Joy-Con(R) "
    "connection lost\n";
// Joy-Con(R)を待っています - waiting for Joy-Con(R)
const std::string_view waitingR =
    "Joy-Con(R)\x82\xf0\x91\xd2\x82\xc1\x82\xc4\x82\xa2\x82\xdc\x82\xb7 - waiting for Joy-Con(R)\n";
// Joy-Con(R)に接続しました - Joy-Con(R) connected
const std::string_view connectedR =
    "Joy-Con(R)\x82\xc9\x90\xda\x91\xb1\x82\xb5\x82\xdc\x82\xb5\x82\xbd - Joy-Con(R) connected\n";

// Joy-Con(R)の電池残量が少なくなっています - Joy-Con(R) battery low
const std::string_view batteryLowR =
    "Joy-Con(R)\x82\xcc\x93""d\x92r\x8e""c\x97\xca\x82\xaa\x8f\xad\x82\xc8\x82\xad\x82\xc8\x82\xc1\x82\xc4\x82\xa2\x82\xdc"
    "\x82\xb7 - Joy-Con(R) battery low\n";
// Joy-Con(R)の電池残量がほとんどありません - Joy-Con(R) battery almost empty
const std::string_view batteryCriticalR =
    "Joy-Con(R)\x82\xcc\x93""d\x92r\x8e""c\x97\xca\x82\xaa\x82\xd9\x82\xc6\x82\xf1\x82\xc7\x82\xa0\x82\xe8\x82\xdc\x82\xb9"
    "\x82\xf1 - Joy-Con(R) battery almost empty\n";
// 電池切れの可能性があります - the battery is probably empty: charge the Joy-Con(R)
const std::string_view batteryProbablyEmptyR =
    "\x93""d\x92r\x90\xd8\x82\xea\x82\xcc\x89\xc2\x94\x5c\x90\xab\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7 - the battery is "
    "probably empty: charge the Joy-Con(R)\n";
const ControllerTexts leftJoyConTexts = {notFound,  cannotOpen, connectionLost,  waiting,
                                         connected, batteryLow, batteryCritical, batteryProbablyEmpty};
const ControllerTexts rightJoyConTexts = {notFoundR,  cannotOpenR, connectionLostR,  waitingR,
                                          connectedR, batteryLowR, batteryCriticalR, batteryProbablyEmptyR};

const ControllerTexts& controllerTexts(JoyCon joyCon) {
    return joyCon == JoyCon::left ? leftJoyConTexts : rightJoyConTexts;
}

const std::array<std::string_view, 11>& instructionsFor(std::int32_t joyConMode) {
    return joyConMode == 1 ? instructionsRight : joyConMode == 2 ? instructionsBoth : instructions;
}

// ゲームが管理者として実行されているため、キーが届きません。Stepwrightも管理者として実行してください -
// the game runs as administrator, so Windows drops the keys: run Stepwright as administrator too
const std::string_view gameRunsElevated =
    "\x83Q\x81[\x83\x80\x82\xaa\x8a\xc7\x97\x9d\x8e\xd2\x82\xc6\x82\xb5\x82\xc4\x8e\xc0\x8ds\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xe9\x82\xbd\x82\xdf\x81""A\x83L\x81[\x82\xaa\x93\xcd\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81""BStepwright\x82\xe0\x8a\xc7\x97\x9d\x8e\xd2\x82\xc6\x82\xb5\x82\xc4\x8e\xc0\x8ds\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2 - the game runs as administrator, so Windows drops the keys: run Stepwright as administrator too\n";

}  // namespace consoleTexts
