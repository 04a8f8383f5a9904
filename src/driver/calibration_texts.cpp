#include "driver/calibration_texts.hpp"

namespace calibrationTexts {

const std::array<std::string_view, 7> intro = {
    "Japanese:\n",
    // キャリブレーションを行います。画面の指示に従って動いてください(約1分)。\n
    "\x83L\x83\x83\x83\x8a\x83u\x83\x8c\x81[\x83V\x83\x87\x83\x93\x82\xf0\x8ds\x82\xa2\x82\xdc\x82\xb7\x81""B"
    "\x89\xe6\x96\xca\x82\xcc\x8ew\x8e\xa6\x82\xc9\x8f]\x82\xc1\x82\xc4\x93\xae\x82\xa2\x82\xc4\x82\xad\x82"
    "\xbe\x82\xb3\x82\xa2(\x96\xf1""1\x95\xaa)\x81""B\n",
    // Joy-Con(L)をホルスターに挿入し、足に装着してください。\n
    "Joy-Con(L)\x82\xf0\x83z\x83\x8b\x83X\x83^\x81[\x82\xc9\x91}\x93\xfc\x82\xb5\x81""A\x91\xab\x82\xc9\x91"
    "\x95\x92\x85\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81""B\n",
    "\n",
    "English:\n",
    "Calibration: follow the prompts on the screen (about a minute).\n",
    "Insert Joy-Con(L) to holster, wear it to leg.\n\n",
};

const std::array<std::string_view, 7> introRight = {
    intro[0],
    intro[1],
    // Joy-Con(R)をホルスターに挿入し、足に装着してください。\n
    "Joy-Con(R)\x82\xf0\x83z\x83\x8b\x83X\x83^\x81[\x82\xc9\x91}\x93\xfc\x82\xb5\x81""A\x91\xab\x82\xc9\x91"
    "\x95\x92\x85\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81""B\n",
    intro[3],
    intro[4],
    intro[5],
    "Insert Joy-Con(R) to holster, wear it to leg.\n\n",
};

const std::array<std::string_view, 7> introBoth = {
    intro[0],
    intro[1],
    // Joy-Con(L)を左足に、Joy-Con(R)を右足に、ホルスターで装着してください。\n
    "Joy-Con(L)\x82\xf0\x8d\xb6\x91\xab\x82\xc9\x81""AJoy-Con(R)\x82\xf0\x89""E\x91\xab\x82\xc9\x81""A\x83z"
    "\x83\x8b\x83X\x83^\x81[\x82\xc5\x91\x95\x92\x85\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81""B\n",
    intro[3],
    intro[4],
    intro[5],
    "Insert Joy-Con(L) and Joy-Con(R) to holsters, wear them on the left and the right leg.\n\n",
};

const std::array<std::string_view, 7>& introFor(int joyConMode) {
    return joyConMode == 1 ? introRight : joyConMode == 2 ? introBoth : intro;
}

// じっと立っていてください(5秒) - Stand still (5 s)\n
const std::string_view stillPrompt =
    "\x82\xb6\x82\xc1\x82\xc6\x97\xa7\x82\xc1\x82\xc4\x82\xa2\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2(5\x95""b)"
    " - Stand still (5 s)\n";
// いつものペースでその場で足踏みしてください(20秒) - Walk in place at your usual pace (20 s)\n
const std::string_view walkingPrompt =
    "\x82\xa2\x82\xc2\x82\xe0\x82\xcc\x83y\x81[\x83X\x82\xc5\x82\xbb\x82\xcc\x8f\xea\x82\xc5\x91\xab\x93\xa5"
    "\x82\xdd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2(20\x95""b) - Walk in place at your usual pace (20"
    " s)\n";
// その場で駆け足してください(10秒)。SRボタンを長押しすると飛ばします - Jog in place (10 s); hold SR to skip it\n
const std::string_view joggingPrompt =
    "\x82\xbb\x82\xcc\x8f\xea\x82\xc5\x8b\xec\x82\xaf\x91\xab\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2(1"
    "0\x95""b)\x81""BSR\x83{\x83^\x83\x93\x82\xf0\x92\xb7\x89\x9f\x82\xb5\x82\xb7\x82\xe9\x82\xc6\x94\xf2\x82"
    "\xce\x82\xb5\x82\xdc\x82\xb7 - Jog in place (10 s); hold SR to skip it\n";
// \r準備 %v - get ready %v
const std::string_view getReady = "\r\x8f\x80\x94\xf5 %v - get ready %v   ";
// \r残り %v 秒 - %v s left  
const std::string_view secondsLeft = "\r\x8e""c\x82\xe8 %v \x95""b - %v s left  ";
// \r完了 - done              \n
const std::string_view phaseDone = "\r\x8a\xae\x97\xb9 - done              \n";
// \r駆け足を飛ばしました - jog skipped          \n
const std::string_view jogSkipped =
    "\r\x8b\xec\x82\xaf\x91\xab\x82\xf0\x94\xf2\x82\xce\x82\xb5\x82\xdc\x82\xb5\x82\xbd - jog skipped          "
    "\n";
// \n結果 - Results:\n
const std::string_view resultsHeading = "\n\x8c\x8b\x89\xca - Results:\n";
//   %v = %v (これまで %v - was %v)\n
const std::string_view valueFound = "  %v = %v (\x82\xb1\x82\xea\x82\xdc\x82\xc5 %v - was %v)\n";
//   %v: 足踏みで足の振りがありませんでした。書き込みません - no swing in the walking phase: not written\n
const std::string_view noSwing =
    "  %v: \x91\xab\x93\xa5\x82\xdd\x82\xc5\x91\xab\x82\xcc\x90U\x82\xe8\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82"
    "\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81""B\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xdc\x82\xb9\x82\xf1 - no s"
    "wing in the walking phase: not written\n";
//   %v: 静止中に足が動きました。書き込みません - the still phase was not still: not written\n
const std::string_view notStill =
    "  %v: \x90\xc3\x8e~\x92\x86\x82\xc9\x91\xab\x82\xaa\x93\xae\x82\xab\x82\xdc\x82\xb5\x82\xbd\x81""B\x8f\x91"
    "\x82\xab\x8d\x9e\x82\xdd\x82\xdc\x82\xb9\x82\xf1 - the still phase was not still: not written\n";
//   %v: 足踏みの歩数が足りません。書き込みません - too few steps in the walking phase: not written\n
const std::string_view fewSteps =
    "  %v: \x91\xab\x93\xa5\x82\xdd\x82\xcc\x95\xe0\x90\x94\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81""B"
    "\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xdc\x82\xb9\x82\xf1 - too few steps in the walking phase: not written"
    "\n";
//   %v: 駆け足を飛ばしたのでランキーは提案しません - jog skipped: no run key suggested\n
const std::string_view jogSkippedValue =
    "  %v: \x8b\xec\x82\xaf\x91\xab\x82\xf0\x94\xf2\x82\xce\x82\xb5\x82\xbd\x82\xcc\x82\xc5\x83\x89\x83\x93\x83"
    "L\x81[\x82\xcd\x92\xf1\x88\xc4\x82\xb5\x82\xdc\x82\xb9\x82\xf1 - jog skipped: no run key suggested\n";
//   %v: 駆け足の歩数が足りません。書き込みません - too few steps in the jogging phase: not written\n
const std::string_view fewJogSteps =
    "  %v: \x8b\xec\x82\xaf\x91\xab\x82\xcc\x95\xe0\x90\x94\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81""B"
    "\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xdc\x82\xb9\x82\xf1 - too few steps in the jogging phase: not written"
    "\n";
//   %v: 駆け足が足踏みより速くありませんでした。書き込みません - the jog was not quicker than the walk: not written\n
const std::string_view samePace =
    "  %v: \x8b\xec\x82\xaf\x91\xab\x82\xaa\x91\xab\x93\xa5\x82\xdd\x82\xe6\x82\xe8\x91\xac\x82\xad\x82\xa0\x82"
    "\xe8\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81""B\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xdc\x82"
    "\xb9\x82\xf1 - the jog was not quicker than the walk: not written\n";
//   %v: その値では足踏みの歩数の半分も検出できません。書き込みません - it would catch under half the walking steps: not written\n
const std::string_view fewCaught =
    "  %v: \x82\xbb\x82\xcc\x92l\x82\xc5\x82\xcd\x91\xab\x93\xa5\x82\xdd\x82\xcc\x95\xe0\x90\x94\x82\xcc\x94\xbc\x95"
    "\xaa\x82\xe0\x8c\x9f\x8fo\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81""B\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xdc\x82"
    "\xb9\x82\xf1 - it would catch under half the walking steps: not written\n";
//   %v: 駆け足のペースには prsKeyTime 以上の値が要ります。書き込みません - the jog's pace would need it at prsKeyTime or above: not written\n
const std::string_view shortHold =
    "  %v: \x8b\xec\x82\xaf\x91\xab\x82\xcc\x83y\x81[\x83X\x82\xc9\x82\xcd prsKeyTime \x88\xc8\x8f\xe3\x82\xcc\x92l\x82"
    "\xaa\x97v\x82\xe8\x82\xdc\x82\xb7\x81""B\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xdc\x82\xb9\x82\xf1 - the jog's pace"
    " would need it at prsKeyTime or above: not written\n";
//   %v: 足踏みでは太ももが前に振れる向きがわかりませんでした。書き込みません - the walk does not show which way the thigh swings forward: not written\n
const std::string_view unclearSign =
    "  %v: \x91\xab\x93\xa5\x82\xdd\x82\xc5\x82\xcd\x91\xbe\x82\xe0\x82\xe0\x82\xaa\x91O\x82\xc9\x90U\x82\xea\x82"
    "\xe9\x8c\xfc\x82\xab\x82\xaa\x82\xed\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81""B"
    "\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xdc\x82\xb9\x82\xf1 - the walk does not show which way the thigh swings"
    " forward: not written\n";
//   %v: 一歩の振り %v、legUpThreshold %v、prsKeyTime %v、%v %v - %v: a typical step of %v, legUpThreshold %v, prsKeyTime %v, %v %v\n
const std::string_view legValues =
    "  %v: \x88\xea\x95\xe0\x82\xcc\x90U\x82\xe8 %v\x81""AlegUpThreshold %v\x81""AprsKeyTime %v\x81""A%v %v - %v: a "
    "typical step of %v, legUpThreshold %v, prsKeyTime %v, %v %v\n";
const std::string_view leftJoyConName = "Joy-Con(L)";
const std::string_view rightJoyConName = "Joy-Con(R)";
// なし
const std::string_view noValue = "\x82\xc8\x82\xb5";
const std::string_view noValueEnglish = "none";
//   両足の値 - the values for both legs:\n
const std::string_view bothLegsHeading = "  \x97\xbc\x91\xab\x82\xcc\x92l - the values for both legs:\n";
// この設定なら - With these settings:\n
const std::string_view checkHeading =
    "\x82\xb1\x82\xcc\x90\xdd\x92\xe8\x82\xc8\x82\xe7 - With these settings:\n";
//   足踏み: %v 歩中 %v 歩を検出、キーは %v % の間押下 - walking: %v of %v steps caught, the key down %v % of the time\n
const std::string_view checkWalking =
    "  \x91\xab\x93\xa5\x82\xdd: %v \x95\xe0\x92\x86 %v \x95\xe0\x82\xf0\x8c\x9f\x8fo\x81""A\x83L\x81[\x82\xcd "
    "%v % \x82\xcc\x8a\xd4\x89\x9f\x89\xba - walking: %v of %v steps caught, the key down %v % of the time\n";
//   静止: 押下 %v 回 - standing: %v presses\n
const std::string_view checkStill = "  \x90\xc3\x8e~: \x89\x9f\x89\xba %v \x89\xf1 - standing: %v presses\n";
//   Shift: 足踏み %v %、駆け足 %v % - Shift at %v % of the walking and %v % of the jogging steps\n
const std::string_view checkShift =
    "  Shift: \x91\xab\x93\xa5\x82\xdd %v %\x81""A\x8b\xec\x82\xaf\x91\xab %v % - Shift at %v % of the walking "
    "and %v % of the jogging steps\n";
// Enterで %v に書き込みます(Ctrl+Cまたは他の入力で書き込みません) - Press Enter to write them into %v (Ctrl+C or any other answer leaves it as it is):
const std::string_view savePrompt =
    "Enter\x82\xc5 %v \x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xdc\x82\xb7(Ctrl+C\x82\xdc\x82\xbd"
    "\x82\xcd\x91\xbc\x82\xcc\x93\xfc\x97\xcd\x82\xc5\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xdc\x82\xb9\x82\xf1) "
    "- Press Enter to write them into %v (Ctrl+C or any other answer leaves it as it is): ";
// 書き込む値がありません - nothing to write\n
const std::string_view nothingToSave =
    "\x8f\x91\x82\xab\x8d\x9e\x82\xde\x92l\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1 - nothing to write\n";
// %v に書き込みました(元のファイルは %v) - written to %v (the old file is %v)\n
const std::string_view saved =
    "%v \x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xdc\x82\xb5\x82\xbd(\x8c\xb3\x82\xcc\x83t\x83@"
    "\x83""C\x83\x8b\x82\xcd %v) - written to %v (the old file is %v)\n";
// %v を作成して書き込みました - %v created and written\n
const std::string_view savedNew =
    "%v \x82\xf0\x8d\xec\x90\xac\x82\xb5\x82\xc4\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xdc\x82\xb5\x82"
    "\xbd - %v created and written\n";
// %v はそのままです - %v left as it was\n
const std::string_view leftAsItWas =
    "%v \x82\xcd\x82\xbb\x82\xcc\x82\xdc\x82\xdc\x82\xc5\x82\xb7 - %v left as it was\n";
// %v に書き込めませんでした。元のファイルはそのままです - cannot write %v: the old file is left as it was\n
const std::string_view saveFailed =
    "%v \x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81""B"
    "\x8c\xb3\x82\xcc\x83t\x83@\x83""C\x83\x8b\x82\xcd\x82\xbb\x82\xcc\x82\xdc\x82\xdc\x82\xc5\x82\xb7 - cannot"
    " write %v: the old file is left as it was\n";
// %v のリンク先に書き込みました(元のファイルはその横の .bak) - written to the file that %v links to (the old file is beside it, with .bak)\n
const std::string_view savedThroughLink =
    "%v \x82\xcc\x83\x8a\x83\x93\x83N\x90\xe6\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xdc"
    "\x82\xb5\x82\xbd(\x8c\xb3\x82\xcc\x83t\x83@\x83""C\x83\x8b\x82\xcd\x82\xbb\x82\xcc\x89\xa1\x82\xcc ."
    "bak) - written to the file that %v links to (the old file is beside it, with .bak)\n";
// %v を書き込めず、元にも戻せませんでした。元のファイルは %v にあります - cannot write %v nor put it back: the old file is in %v\n
const std::string_view saveDamaged =
    "%v \x82\xf0\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xb8\x81""A\x8c\xb3\x82\xc9\x82\xe0\x96\xdf"
    "\x82\xb9\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81""B\x8c\xb3\x82\xcc\x83t\x83@\x83""C\x83"
    "\x8b\x82\xcd %v \x82\xc9\x82\xa0\x82\xe8\x82\xdc\x82\xb7 - cannot write %v nor"
    " put it back: the old file is in %v\n";
//   %v を読めません - %v cannot be read\n
const std::string_view refusedUnreadable =
    "  %v \x82\xf0\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1 - %v cannot be read\n";
//   %v はファイルではありません(フォルダなど) - %v is not a file (a folder?)\n
const std::string_view refusedNotAFile =
    "  %v \x82\xcd\x83t\x83@\x83""C\x83\x8b\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82"
    "\xf1(\x83t\x83H\x83\x8b\x83_\x82\xc8\x82\xc7) - %v is not a file (a folder?)\n";
//   %v のリンクをたどれません - the link %v leads nowhere (a loop, or its target is gone)\n
const std::string_view refusedBrokenLink =
    "  %v \x82\xcc\x83\x8a\x83\x93\x83N\x82\xf0\x82\xbd\x82\xc7\x82\xea\x82\xdc\x82\xb9\x82\xf1 "
    "- the link %v leads nowhere (a loop, or its target is gone)\n";
//   %v は読み取り専用です。書き込むには読み取り専用を外してください - %v is read-only: make it writable to write the values\n
const std::string_view refusedReadOnly =
    "  %v \x82\xcd\x93\xc7\x82\xdd\x8e\xe6\x82\xe8\x90\xea\x97p\x82\xc5\x82\xb7\x81""B\x8f\x91"
    "\x82\xab\x8d\x9e\x82\xde\x82\xc9\x82\xcd\x93\xc7\x82\xdd\x8e\xe6\x82\xe8\x90\xea\x97p\x82\xf0\x8aO"
    "\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2 - %v is read-only: make it writable to wri"
    "te the values\n";
//   %v に書き込む権限がありません - no permission to write %v\n
const std::string_view refusedNoPermission =
    "  %v \x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xde\x8c\xa0\x8c\xc0\x82\xaa\x82\xa0\x82\xe8\x82"
    "\xdc\x82\xb9\x82\xf1 - no permission to write %v\n";
//   %v のフォルダに書き込めません(新しいファイルとバックアップを置く場所です) - the folder of %v cannot be written (the new file and the backup go there)\n
const std::string_view refusedFolderNotWritable =
    "  %v \x82\xcc\x83t\x83H\x83\x8b\x83_\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82"
    "\xb9\x82\xf1(\x90V\x82\xb5\x82\xa2\x83t\x83@\x83""C\x83\x8b\x82\xc6\x83o\x83""b\x83N\x83""A\x83""b"
    "\x83v\x82\xf0\x92u\x82\xad\x8f\xea\x8f\x8a\x82\xc5\x82\xb7) - the folder of %v cannot be wr"
    "itten (the new file and the backup go there)\n";
//   %v のリンク先のフォルダがありません - the folder that %v links to does not exist\n
const std::string_view refusedNoFolder =
    "  %v \x82\xcc\x83\x8a\x83\x93\x83N\x90\xe6\x82\xcc\x83t\x83H\x83\x8b\x83_\x82\xaa\x82\xa0"
    "\x82\xe8\x82\xdc\x82\xb9\x82\xf1 - the folder that %v links to does not exist\n";
//   %v がエラーなく読めなくなっています - %v no longer reads without error\n
const std::string_view refusedWouldNotRead =
    "  %v \x82\xaa\x83G\x83\x89\x81[\x82\xc8\x82\xad\x93\xc7\x82\xdf\x82\xc8\x82\xad\x82\xc8\x82"
    "\xc1\x82\xc4\x82\xa2\x82\xdc\x82\xb7 - %v no longer reads without error\n";
//   %v を置き換えられません(同じ名前のフォルダなど) - %v cannot be replaced (a folder of that name?)\n
const std::string_view refusedBackup =
    "  %v \x82\xf0\x92u\x82\xab\x8a\xb7\x82\xa6\x82\xe7\x82\xea\x82\xdc\x82\xb9\x82\xf1(\x93"
    "\xaf\x82\xb6\x96\xbc\x91O\x82\xcc\x83t\x83H\x83\x8b\x83_\x82\xc8\x82\xc7) - %v cannot b"
    "e replaced (a folder of that name?)\n";
//   新しいファイルの名前(%v など)がすべて使われています - every name for the new file (%v, %v2, ...) is taken\n
const std::string_view refusedNoTemporaryName =
    "  \x90V\x82\xb5\x82\xa2\x83t\x83@\x83""C\x83\x8b\x82\xcc\x96\xbc\x91O(%v \x82\xc8\x82"
    "\xc7)\x82\xaa\x82\xb7\x82\xd7\x82\xc4\x8eg\x82\xed\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7 - every n"
    "ame for the new file (%v, %v2, ...) is taken\n";
//   新しいファイルを最後まで書き込めませんでした(ディスクがいっぱいなど) - the new file could not be written whole (a full disk?)\n
const std::string_view refusedWriteFailed =
    "  \x90V\x82\xb5\x82\xa2\x83t\x83@\x83""C\x83\x8b\x82\xf0\x8d\xc5\x8c\xe3\x82\xdc\x82\xc5\x8f\x91\x82"
    "\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd(\x83""f\x83""B\x83X\x83N\x82"
    "\xaa\x82\xa2\x82\xc1\x82\xcf\x82\xa2\x82\xc8\x82\xc7) - the new file could not be written whole (a f"
    "ull disk?)\n";
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    auto value = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'v' && value != values.end()) {
            text += *value++;
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

}  // namespace calibrationTexts
