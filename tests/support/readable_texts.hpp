#pragma once

// The program's console texts in their readable form, as a UTF-8 console shows them, written
// out here on their own so that the tests do not take them from the code under test. The
// program holds the Japanese ones as Shift_JIS bytes: toShiftJis gives those bytes.

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace testSupport {

// The text converted from UTF-8 to Shift_JIS (code page 932), as `iconv -f UTF-8 -t CP932`
// gives it; a text that does not convert fails the test.
std::string toShiftJis(std::string_view utf8);

// The pattern with each "%v" replaced by the next value; a marker without a value stays.
std::string filled(std::string_view pattern, std::initializer_list<std::string_view> values);

namespace readable {

inline constexpr std::string_view bannerTop = "+----------------------+\n";
// The second line feed leaves an empty line below the banner.
inline constexpr std::string_view bannerBottom = "+----------------------+\n\n";
// There is no line feed, so the cursor stays on this line for the next text to overwrite.
inline constexpr std::string_view initializing = "初期化中 - Now initializing";
// The carriage return goes back to the start of the line. With two columns for each Japanese
// character, this text takes 35 columns and covers the 27 of the one before.
inline constexpr std::string_view initializeComplete = "\r初期化完了！ - initialize complete!\n\n";

// One entry for each line, in the order of output; the lone line feed is the empty line between
// the languages. The size has to follow the list: with too many entries it does not compile, with
// too few the rest are empty views.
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
// The right Joy-Con's, and the instructions with it alone and with both.
inline constexpr std::string_view notFoundR = "Joy-Con(R)が見つかりません - Joy-Con(R) not found\n";
inline constexpr std::string_view cannotOpenR = "Joy-Con(R)を開けません - cannot open Joy-Con(R)\n";
inline constexpr std::string_view connectionLostR = "Joy-Con(R)との接続が切れました - Joy-Con(R) connection lost\n";
inline constexpr std::string_view waitingR = "Joy-Con(R)を待っています - waiting for Joy-Con(R)\n";
inline constexpr std::string_view connectedR = "Joy-Con(R)に接続しました - Joy-Con(R) connected\n";
inline constexpr std::string_view batteryLowR = "Joy-Con(R)の電池残量が少なくなっています - Joy-Con(R) battery low\n";
inline constexpr std::string_view batteryCriticalR =
    "Joy-Con(R)の電池残量がほとんどありません - Joy-Con(R) battery almost empty\n";
inline constexpr std::string_view batteryProbablyEmptyR =
    "電池切れの可能性があります - the battery is probably empty: charge the Joy-Con(R)\n";
inline constexpr std::array<std::string_view, 11> instructionsRight = {
    "Japanese:\n",
    "Joy-Con(R)をホルスターに挿入し、足に装着してください。\n",
    "変換を開始するにはJoy-Con(R)のSLボタンを押してください(押し間違い防止のため、長めに押してください)。\n",
    "もう一度押すと変換を停止します。\n",
    "SRボタンを押すと変換を停止してプログラムを終了します。\n",
    "\n",
    "English:\n",
    "Insert Joy-Con(R) to holster, wear it to leg.\n",
    "Press SL button of Joy-Con(R) to convert start(press for a while to prevent mistouch).\n",
    "Press SL button again to stop the convert.\n",
    "Press SR button to stop convert and this program.\n\n",
};
inline constexpr std::array<std::string_view, 11> instructionsBoth = {
    "Japanese:\n",
    "Joy-Con(L)とJoy-Con(R)をホルスターに挿入し、左右の足に装着してください。\n",
    "変換を開始するにはどちらかのJoy-ConのSLボタンを押してください(押し間違い防止のため、長めに押してください)。\n",
    "もう一度押すと変換を停止します。\n",
    "SRボタンを押すと変換を停止してプログラムを終了します。\n",
    "\n",
    "English:\n",
    "Insert Joy-Con(L) and Joy-Con(R) to holsters, wear them to left and right leg.\n",
    "Press SL button of either Joy-Con to convert start(press for a while to prevent mistouch).\n",
    "Press SL button again to stop the convert.\n",
    "Press SR button to stop convert and this program.\n\n",
};
inline constexpr std::string_view gameRunsElevated =
    "ゲームが管理者として実行されているため、キーが届きません。Stepwrightも管理者として実行してください - the game "
    "runs as administrator, so Windows drops the keys: run Stepwright as administrator too\n";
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


// The command line's texts: the usage line, and the help printed after it and an empty line.
inline constexpr std::string_view usage = "usage: stepwright [--calibrate] [--config FILE] | --help | --version\n";
inline constexpr std::string_view help =
    "Japanese:\n"
    "脚に装着したJoy-Con(L)を歩行キーにします。足を上げるたびにW(または上矢印キー)を\n"
    "押します。SLボタンの長押しで変換を開始・停止し、SRボタンの長押しで終了します。\n"
    "  --calibrate     約1分のキャリブレーションで脚に合う設定値を求め、Enterで\n"
    "                  設定ファイルに書き込みます(元のファイルは名前に .bak を\n"
    "                  付けて残します)\n"
    "  --config FILE   setting.cfg の代わりに FILE から設定を読みます。ないときは\n"
    "                  既定値で作成します(ゲームごとに1つ)\n"
    "  --help          この説明を表示して終了します\n"
    "  --version       バージョンを表示して終了します\n"
    "設定は作業フォルダの setting.cfg (--config では FILE)から読み、デバッグログ\n"
    "stepwright.log は作業フォルダに書きます。--help と --version は他の\n"
    "オプションより先に答えます。\n"
    "\n"
    "English:\n"
    "Turns a left Joy-Con worn on the leg into a walking key: each leg lift presses\n"
    "W (or Up). Hold SL on the controller to switch the conversion on or off, SR to\n"
    "end the program.\n"
    "  --calibrate     a guided minute that finds the settings for your legs; Enter\n"
    "                  writes them into the settings file (the old one is kept\n"
    "                  with .bak added to its name)\n"
    "  --config FILE   read the settings from FILE instead of setting.cfg, created\n"
    "                  with the defaults when it does not exist (one file per game)\n"
    "  --help          show this text and end\n"
    "  --version       show the version and end\n"
    "The settings are read from setting.cfg in the working directory (FILE with\n"
    "--config); the debug log, stepwright.log, is written to the working directory.\n"
    "--help and --version are answered before any other option.\n";

// The guided calibration's texts; "%v" stands where the program puts a value.
namespace calibration {

inline constexpr std::array<std::string_view, 7> intro = {
    "Japanese:\n",
    "キャリブレーションを行います。画面の指示に従って動いてください(約1分)。\n",
    "Joy-Con(L)をホルスターに挿入し、足に装着してください。\n",
    "\n",
    "English:\n",
    "Calibration: follow the prompts on the screen (about a minute).\n",
    "Insert Joy-Con(L) to holster, wear it to leg.\n\n",
};
// The introduction's lines that name the controllers, with the right one alone and with both; the
// others are intro's.
inline constexpr std::string_view introRightJapanese = "Joy-Con(R)をホルスターに挿入し、足に装着してください。\n";
inline constexpr std::string_view introRightEnglish = "Insert Joy-Con(R) to holster, wear it to leg.\n\n";
inline constexpr std::string_view introBothJapanese = "Joy-Con(L)を左足に、Joy-Con(R)を右足に、ホルスターで装着してください。\n";
inline constexpr std::string_view introBothEnglish =
    "Insert Joy-Con(L) and Joy-Con(R) to holsters, wear them on the left and the right leg.\n\n";
inline constexpr std::string_view stillPrompt = "じっと立っていてください(5秒) - Stand still (5 s)\n";
inline constexpr std::string_view walkingPrompt = "いつものペースでその場で足踏みしてください(20秒) - Walk in place at your usual pace (20 s)\n";
inline constexpr std::string_view joggingPrompt = "その場で駆け足してください(10秒)。SRボタンを長押しすると飛ばします - Jog in place (10 s); hold SR to skip it\n";
inline constexpr std::string_view getReady = "\r準備 %v - get ready %v   ";
inline constexpr std::string_view secondsLeft = "\r残り %v 秒 - %v s left  ";
inline constexpr std::string_view phaseDone = "\r完了 - done              \n";
inline constexpr std::string_view jogSkipped = "\r駆け足を飛ばしました - jog skipped          \n";
inline constexpr std::string_view resultsHeading = "\n結果 - Results:\n";
inline constexpr std::string_view valueFound = "  %v = %v (これまで %v - was %v)\n";
inline constexpr std::string_view noSwing = "  %v: 足踏みで足の振りがありませんでした。書き込みません - no swing in the walking phase: not written\n";
inline constexpr std::string_view notStill = "  %v: 静止中に足が動きました。書き込みません - the still phase was not still: not written\n";
inline constexpr std::string_view fewSteps = "  %v: 足踏みの歩数が足りません。書き込みません - too few steps in the walking phase: not written\n";
inline constexpr std::string_view jogSkippedValue = "  %v: 駆け足を飛ばしたのでランキーは提案しません - jog skipped: no run key suggested\n";
inline constexpr std::string_view fewJogSteps = "  %v: 駆け足の歩数が足りません。書き込みません - too few steps in the jogging phase: not written\n";
inline constexpr std::string_view samePace = "  %v: 駆け足が足踏みより速くありませんでした。書き込みません - the jog was not quicker than the walk: not written\n";
inline constexpr std::string_view fewCaught = "  %v: その値では足踏みの歩数の半分も検出できません。書き込みません - it would catch under half the walking steps: not written\n";
inline constexpr std::string_view shortHold = "  %v: 駆け足のペースには prsKeyTime 以上の値が要ります。書き込みません - the jog's pace would need it at prsKeyTime or above: not written\n";
inline constexpr std::string_view unclearSign = "  %v: 足踏みでは太ももが前に振れる向きがわかりませんでした。書き込みません - the walk does not show which way the thigh swings forward: not written\n";
inline constexpr std::string_view legValues = "  %v: 一歩の振り %v、legUpThreshold %v、prsKeyTime %v、%v %v - %v: a typical step of %v, legUpThreshold %v, prsKeyTime %v, %v %v\n";
inline constexpr std::string_view noValue = "なし";
inline constexpr std::string_view bothLegsHeading = "  両足の値 - the values for both legs:\n";
inline constexpr std::string_view checkHeading = "この設定なら - With these settings:\n";
inline constexpr std::string_view checkWalking = "  足踏み: %v 歩中 %v 歩を検出、キーは %v % の間押下 - walking: %v of %v steps caught, the key down %v % of the time\n";
inline constexpr std::string_view checkStill = "  静止: 押下 %v 回 - standing: %v presses\n";
inline constexpr std::string_view checkShift = "  Shift: 足踏み %v %、駆け足 %v % - Shift at %v % of the walking and %v % of the jogging steps\n";
inline constexpr std::string_view savePrompt = "Enterで %v に書き込みます(Ctrl+Cまたは他の入力で書き込みません) - Press Enter to write them into %v (Ctrl+C or any other answer leaves it as it is): ";
inline constexpr std::string_view nothingToSave = "書き込む値がありません - nothing to write\n";
inline constexpr std::string_view saved = "%v に書き込みました(元のファイルは %v) - written to %v (the old file is %v)\n";
inline constexpr std::string_view savedNew = "%v を作成して書き込みました - %v created and written\n";
inline constexpr std::string_view leftAsItWas = "%v はそのままです - %v left as it was\n";
inline constexpr std::string_view saveFailed = "%v に書き込めませんでした。元のファイルはそのままです - cannot write %v: the old file is left as it was\n";
inline constexpr std::string_view savedThroughLink = "%v のリンク先に書き込みました(元のファイルはその横の .bak) - written to the file that %v links to (the old file is beside it, with .bak)\n";
inline constexpr std::string_view saveDamaged = "%v を書き込めず、元にも戻せませんでした。元のファイルは %v にあります - cannot write %v nor put it back: the old file is in %v\n";
inline constexpr std::string_view refusedUnreadable = "  %v を読めません - %v cannot be read\n";
inline constexpr std::string_view refusedNotAFile = "  %v はファイルではありません(フォルダなど) - %v is not a file (a folder?)\n";
inline constexpr std::string_view refusedBrokenLink = "  %v のリンクをたどれません - the link %v leads nowhere (a loop, or its target is gone)\n";
inline constexpr std::string_view refusedReadOnly = "  %v は読み取り専用です。書き込むには読み取り専用を外してください - %v is read-only: make it writable to write the values\n";
inline constexpr std::string_view refusedNoPermission = "  %v に書き込む権限がありません - no permission to write %v\n";
inline constexpr std::string_view refusedFolderNotWritable = "  %v のフォルダに書き込めません(新しいファイルとバックアップを置く場所です) - the folder of %v cannot be written (the new file and the backup go there)\n";
inline constexpr std::string_view refusedNoFolder = "  %v のリンク先のフォルダがありません - the folder that %v links to does not exist\n";
inline constexpr std::string_view refusedWouldNotRead = "  %v がエラーなく読めなくなっています - %v no longer reads without error\n";
inline constexpr std::string_view refusedBackup = "  %v を置き換えられません(同じ名前のフォルダなど) - %v cannot be replaced (a folder of that name?)\n";
inline constexpr std::string_view refusedNoTemporaryName = "  新しいファイルの名前(%v など)がすべて使われています - every name for the new file (%v, %v2, ...) is taken\n";
inline constexpr std::string_view refusedWriteFailed = "  新しいファイルを最後まで書き込めませんでした(ディスクがいっぱいなど) - the new file could not be written whole (a full disk?)\n";

// A text above about the settings file, naming `file`: in `saved` and `saveDamaged` also its
// backup FILE.bak, in `refusedBackup` that alone, in `refusedNoTemporaryName` its temporary
// name FILE.new.
std::string aboutSettingsFile(std::string_view text, std::string_view file = "setting.cfg");

}  // namespace calibration

}  // namespace readable

}  // namespace testSupport
