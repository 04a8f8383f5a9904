// The calibration's console texts are the Shift_JIS bytes of their readable forms.

#include <gtest/gtest.h>

#include "driver/calibration_texts.hpp"
#include "support/readable_texts.hpp"

namespace {

namespace readable = testSupport::readable::calibration;
using testSupport::toShiftJis;

TEST(CalibrationTexts, AreTheShiftJisOfTheirReadableForms) {
    ASSERT_EQ(calibrationTexts::intro.size(), readable::intro.size());
    for (std::size_t i = 0; i < readable::intro.size(); ++i)
        EXPECT_EQ(calibrationTexts::intro[i], toShiftJis(readable::intro[i])) << i;
    // With the right Joy-Con alone and with both, only the lines that name the controllers differ.
    const struct {
        const std::array<std::string_view, 7>& program;
        std::string_view japanese;
        std::string_view english;
    } intros[] = {{calibrationTexts::introRight, readable::introRightJapanese, readable::introRightEnglish},
                  {calibrationTexts::introBoth, readable::introBothJapanese, readable::introBothEnglish}};
    for (const auto& intro : intros)
        for (std::size_t i = 0; i < readable::intro.size(); ++i)
            EXPECT_EQ(intro.program[i], toShiftJis(i == 2   ? intro.japanese
                                                   : i == 6 ? intro.english
                                                            : readable::intro[i]))
                << i;
    const std::pair<std::string_view, std::string_view> texts[] = {
        {calibrationTexts::stillPrompt, readable::stillPrompt},
        {calibrationTexts::walkingPrompt, readable::walkingPrompt},
        {calibrationTexts::joggingPrompt, readable::joggingPrompt},
        {calibrationTexts::getReady, readable::getReady},
        {calibrationTexts::secondsLeft, readable::secondsLeft},
        {calibrationTexts::phaseDone, readable::phaseDone},
        {calibrationTexts::jogSkipped, readable::jogSkipped},
        {calibrationTexts::resultsHeading, readable::resultsHeading},
        {calibrationTexts::valueFound, readable::valueFound},
        {calibrationTexts::noSwing, readable::noSwing},
        {calibrationTexts::notStill, readable::notStill},
        {calibrationTexts::fewSteps, readable::fewSteps},
        {calibrationTexts::jogSkippedValue, readable::jogSkippedValue},
        {calibrationTexts::fewJogSteps, readable::fewJogSteps},
        {calibrationTexts::samePace, readable::samePace},
        {calibrationTexts::fewCaught, readable::fewCaught},
        {calibrationTexts::shortHold, readable::shortHold},
        {calibrationTexts::unclearSign, readable::unclearSign},
        {calibrationTexts::legValues, readable::legValues},
        {calibrationTexts::noValue, readable::noValue},
        {calibrationTexts::bothLegsHeading, readable::bothLegsHeading},
        {calibrationTexts::checkHeading, readable::checkHeading},
        {calibrationTexts::checkWalking, readable::checkWalking},
        {calibrationTexts::checkStill, readable::checkStill},
        {calibrationTexts::checkShift, readable::checkShift},
        {calibrationTexts::savePrompt, readable::savePrompt},
        {calibrationTexts::nothingToSave, readable::nothingToSave},
        {calibrationTexts::saved, readable::saved},
        {calibrationTexts::savedNew, readable::savedNew},
        {calibrationTexts::leftAsItWas, readable::leftAsItWas},
        {calibrationTexts::saveFailed, readable::saveFailed},
        {calibrationTexts::savedThroughLink, readable::savedThroughLink},
        {calibrationTexts::saveDamaged, readable::saveDamaged},
        {calibrationTexts::refusedUnreadable, readable::refusedUnreadable},
        {calibrationTexts::refusedNotAFile, readable::refusedNotAFile},
        {calibrationTexts::refusedBrokenLink, readable::refusedBrokenLink},
        {calibrationTexts::refusedReadOnly, readable::refusedReadOnly},
        {calibrationTexts::refusedNoPermission, readable::refusedNoPermission},
        {calibrationTexts::refusedFolderNotWritable, readable::refusedFolderNotWritable},
        {calibrationTexts::refusedNoFolder, readable::refusedNoFolder},
        {calibrationTexts::refusedWouldNotRead, readable::refusedWouldNotRead},
        {calibrationTexts::refusedBackup, readable::refusedBackup},
        {calibrationTexts::refusedNoTemporaryName, readable::refusedNoTemporaryName},
        {calibrationTexts::refusedWriteFailed, readable::refusedWriteFailed},
    };
    for (const auto& [program, text] : texts) EXPECT_EQ(program, toShiftJis(text)) << text;
}

// A value goes where "%v" stands, never into the byte '%' of another text, and a pattern with
// more markers than values keeps the rest.
TEST(CalibrationTexts, FillPutsTheValuesInOrder) {
    EXPECT_EQ(calibrationTexts::fill("a %v b %v c", {"1", "22"}), "a 1 b 22 c");
    // The lone % has no v after it and stays; 5 takes the first marker, and the last finds no
    // value left.
    EXPECT_EQ(calibrationTexts::fill("%v % %v", {"5"}), "5 % %v");
}

}  // namespace
