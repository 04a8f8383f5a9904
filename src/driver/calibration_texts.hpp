#pragma once

// The console texts of the guided calibration, as Shift_JIS bytes (code page 932), each beside
// its readable form in calibration_texts.cpp. "%v" stands where fill puts a value: '%' is never
// a byte of a Shift_JIS double-byte character, so the marker cannot be part of one.

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace calibrationTexts {

extern const std::array<std::string_view, 7> intro;
// The introduction with the right Joy-Con alone (joyConMode 1), and with both (joyConMode 2).
extern const std::array<std::string_view, 7> introRight;
extern const std::array<std::string_view, 7> introBoth;
const std::array<std::string_view, 7>& introFor(int joyConMode);
extern const std::string_view stillPrompt;
extern const std::string_view walkingPrompt;
extern const std::string_view joggingPrompt;
extern const std::string_view getReady;
extern const std::string_view secondsLeft;
extern const std::string_view phaseDone;
extern const std::string_view jogSkipped;
extern const std::string_view resultsHeading;
extern const std::string_view valueFound;
extern const std::string_view noSwing;
extern const std::string_view notStill;
extern const std::string_view fewSteps;
extern const std::string_view jogSkippedValue;
extern const std::string_view fewJogSteps;
extern const std::string_view samePace;
extern const std::string_view fewCaught;
extern const std::string_view shortHold;
extern const std::string_view unclearSign;
// A controller's leg as its own phases gave it: the controller's name, its typical step,
// legUpThreshold and prsKeyTime, and the key and value of its sign, in each language; a value not
// found is `noValue` in Japanese, `noValueEnglish` in English.
extern const std::string_view legValues;
extern const std::string_view leftJoyConName;
extern const std::string_view rightJoyConName;
extern const std::string_view noValue;
extern const std::string_view noValueEnglish;
// With both legs worn, before the values written for the two.
extern const std::string_view bothLegsHeading;
extern const std::string_view checkHeading;
extern const std::string_view checkWalking;
extern const std::string_view checkStill;
extern const std::string_view checkShift;
// The texts about the settings file name it at each "%v"; `saved` and `saveDamaged` name the file,
// then its backup, in each language; `refusedBackup` names the backup, `refusedNoTemporaryName`
// the temporary name (FILE.new), and `refusedWriteFailed` none.
extern const std::string_view savePrompt;
extern const std::string_view nothingToSave;
extern const std::string_view saved;
extern const std::string_view savedNew;
extern const std::string_view leftAsItWas;
extern const std::string_view saveFailed;
extern const std::string_view savedThroughLink;
extern const std::string_view saveDamaged;
extern const std::string_view refusedUnreadable;
extern const std::string_view refusedNotAFile;
extern const std::string_view refusedBrokenLink;
extern const std::string_view refusedReadOnly;
extern const std::string_view refusedNoPermission;
extern const std::string_view refusedFolderNotWritable;
extern const std::string_view refusedNoFolder;
extern const std::string_view refusedWouldNotRead;
extern const std::string_view refusedBackup;
extern const std::string_view refusedNoTemporaryName;
extern const std::string_view refusedWriteFailed;

// The pattern with each "%v" replaced by the next value.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace calibrationTexts
