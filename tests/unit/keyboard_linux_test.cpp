// The Linux keyboard where it cannot be made: what a user without the uinput module or without
// access meets. The virtual keyboard itself is exercised by the real-kernel tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/keyboard_linux.hpp"
#include "platform/platform.hpp"
#include "stepping/key_injector.hpp"
#include "support/cannot_run.hpp"
#include "support/readable_texts.hpp"
#include "support/temporary_directory.hpp"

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

INPUT keyDownOfW() {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = 0x57;
    input.ki.wScan = 0x11;
    return input;
}

TEST(LinuxKeyboardTest, HintsAtWhatFixesTheCauseAtHand) {
    using namespace testSupport::readable;
    const struct {
        int error;
        std::string_view hint;
    } cases[] = {
        {ENOENT, noUinputHint},        // no node: the module is not loaded
        {ENODEV, noUinputHint},        // the rule's static node, with no module behind it
        {EACCES, noUinputAccessHint},  // no access
        {EPERM, noUinputAccessHint},
        {ENOTTY, keyboardReadmeHint},  // anything else
        {ENOMEM, keyboardReadmeHint},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::keyboardHint(c.error), testSupport::toShiftJis(c.hint)) << std::strerror(c.error);
}

// A node that is not there, as without the uinput module, and a file that is no uinput node.
TEST(LinuxKeyboardTest, AKeyboardThatCannotBeMadeSaysWhyAndTakesNoEvent) {
    const testSupport::TemporaryDirectory directory;
    directory.write("not-uinput", "");
    const struct {
        std::string node;
        std::string error;
        std::string_view hint;
    } cases[] = {
        {(directory.path() / "uinput").string(), "No such file or directory", testSupport::readable::noUinputHint},
        {(directory.path() / "not-uinput").string(), "Inappropriate ioctl for device",
         testSupport::readable::keyboardReadmeHint},
    };
    INPUT input = keyDownOfW();
    EXPECT_EQ(platform::SendInput(1, &input, sizeof input), 0u) << "before any keyboard was made";
    for (const auto& c : cases) {
        const platform::KeyboardSetup setup = platform::prepareKeyboardAt(c.node.c_str());
        EXPECT_FALSE(setup.ready) << c.node;
        EXPECT_EQ(setup.reason, c.node + ": " + c.error);
        EXPECT_EQ(setup.hint, testSupport::toShiftJis(c.hint)) << c.node;
        EXPECT_EQ(platform::SendInput(1, &input, sizeof input), 0u) << "after the keyboard failed";
        // The virtual gamepad, made through the same node, fails alike and moves nothing.
        const platform::GamepadSetup gamepad = platform::prepareGamepadAt(c.node.c_str());
        EXPECT_FALSE(gamepad.ready) << c.node;
        EXPECT_TRUE(gamepad.exists);
        EXPECT_EQ(gamepad.reason, c.node + ": " + c.error);
        EXPECT_EQ(gamepad.hint, testSupport::toShiftJis(c.hint)) << c.node;
        EXPECT_FALSE(platform::setGamepadStickY(-16384)) << "after the gamepad failed";
    }
}

// The program's own message on a machine without uinput (this one: the virtual keyboard itself
// is tested in the real-kernel VM).
TEST(LinuxKeyboardTest, PrepareKeyRecordSaysWhatFailedAndHowToFixIt) {
    if (access("/dev/uinput", F_OK) == 0)
        STEPWRIGHT_CANNOT_RUN_HERE("this machine has /dev/uinput: the test needs a machine without it");
    // With gamepadMode 1 the gamepad's message, and no keyboard made in its place.
    for (const auto& [gamepadMode, what] : {std::pair{0, testSupport::readable::cannotCreateKeyboard},
                                            std::pair{1, testSupport::readable::cannotCreateGamepad}}) {
        ::testing::internal::CaptureStdout();
        const bool ready = prepareKeyRecord(Settings{.gamepadMode = gamepadMode});
        const std::string printed = ::testing::internal::GetCapturedStdout();

        EXPECT_FALSE(ready);
        EXPECT_EQ(printed, std::string(what) + "/dev/uinput: No such file or directory\n" +
                               std::string(testSupport::readable::noUinputHint));
    }
}

}  // namespace
