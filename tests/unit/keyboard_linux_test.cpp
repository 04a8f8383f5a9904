// The Linux keyboard where the machine has no uinput: what a user without the module or without
// access meets. The virtual keyboard itself is exercised by the real-kernel tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/keyboard.hpp"
#include "platform/platform.hpp"
#include "stepping/key_injector.hpp"
#include "support/readable_texts.hpp"

namespace {

constexpr UINT mapVscToVk = 1;  // MAPVK_VSC_TO_VK

TEST(LinuxKeyboardTest, GivesSet1ScanCodesOfTheStepKeysAndTheRunKeyOnly) {
    struct Case {
        UINT code;
        UINT mapType;
        UINT scan;
    };
    const Case cases[] = {
        {0x57, MAPVK_VK_TO_VSC, 0x11},  // W
        {VK_UP, MAPVK_VK_TO_VSC, 0x48},
        {VK_LSHIFT, MAPVK_VK_TO_VSC, 0x2A},
        {0x10, MAPVK_VK_TO_VSC, 0},     // Shift, either one
        {0x41, MAPVK_VK_TO_VSC, 0},     // A
        {0x28, MAPVK_VK_TO_VSC, 0},     // Down
        {0x1057, MAPVK_VK_TO_VSC, 0},   // W's code above 16 bits
        {0x57, mapVscToVk, 0},
        {0x11, mapVscToVk, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MapVirtualKeyW(c.code, c.mapType), c.scan) << std::hex << c.code << " " << c.mapType;
}

class WithoutUinputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (access("/dev/uinput", F_OK) == 0)
            GTEST_SKIP() << "this machine has /dev/uinput: the virtual keyboard is tested under tests/vm";
    }

    static INPUT keyDownOfW() {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = 0x57;
        input.ki.wScan = 0x11;
        return input;
    }
};

TEST_F(WithoutUinputTest, KeyboardCannotBePreparedAndTakesNoEvent) {
    INPUT input = keyDownOfW();
    EXPECT_EQ(platform::SendInput(1, &input, sizeof input), 0u) << "before any keyboard was made";

    const platform::KeyboardSetup setup = platform::prepareKeyboard();
    EXPECT_FALSE(setup.ready);
    EXPECT_EQ(setup.reason, "/dev/uinput: No such file or directory");
    EXPECT_EQ(platform::SendInput(1, &input, sizeof input), 0u) << "after the keyboard failed";
}

TEST_F(WithoutUinputTest, PrepareKeyRecordSaysWhatFailedAndHowToFixIt) {
    ::testing::internal::CaptureStdout();
    const bool ready = prepareKeyRecord(Settings{});
    const std::string printed = ::testing::internal::GetCapturedStdout();

    EXPECT_FALSE(ready);
    const std::string hint(platform::deviceAccessHint());
    EXPECT_NE(hint.find("packaging/linux/70-stepwright.rules"), std::string::npos) << hint;
    EXPECT_EQ(printed,
              std::string(testSupport::readable::cannotCreateKeyboard) + "/dev/uinput: No such file or directory\n" +
                  hint);
}

}  // namespace
