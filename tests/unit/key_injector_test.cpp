#include "stepping/key_injector.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "sim/recording_keyboard.hpp"
#include "sim/trace_reader.hpp"
#include "support/temporary_directory.hpp"

namespace {

// Every keyboard call of the injector, as the recording keyboard traces it.
class KeyInjectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trace file is opened once per process, at the first keyboard call.
        static int testsInThisProcess = 0;
        ASSERT_EQ(++testsInThisProcess, 1) << "run each test in a process of its own, as ctest does";
        ASSERT_FALSE(directory_.path().empty());
        tracePath = (directory_.path() / "trace.txt").string();
        ASSERT_EQ(setenv("STEPWRIGHT_SIM_TRACE", tracePath.c_str(), 1), 0);
    }

    // The trace's lines without their time field.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        for (const sim::TraceLine& line : sim::readTrace(tracePath).lines) lines.push_back(line.text);
        return lines;
    }

    std::vector<std::string> sentEvents() const {
        std::vector<std::string> events;
        for (const std::string& call : calls())
            if (call.rfind("sendinput ", 0) == 0) events.push_back(call);
        return events;
    }

    testSupport::TemporaryDirectory directory_{"stepwright-key-injector"};
    std::string tracePath;
};

std::string withoutExtraInfo(const std::string& event) { return event.substr(0, event.find(" extra=")); }

std::string expectedEvent(const char* vk, const char* scan, const char* flags) {
    return "sendinput 1 " + std::to_string(sizeof(INPUT)) + " type=1 vk=" + vk + " scan=" + scan +
           " flags=" + flags + " time=0";
}

Settings withUpArrowMode(std::int32_t upArrowMode) {
    Settings settings;
    settings.upArrowMode = upArrowMode;
    return settings;
}

// The first lookup of a process loads the keyboard layout, which under Wine takes long enough to
// hold the first key-down back: the preparation makes it, for the step key, and sends nothing.
TEST_F(KeyInjectorTest, PreparationLooksUpTheStepKeyOnceAndSendsNothing) {
    ASSERT_TRUE(prepareKeyRecord(withUpArrowMode(0)));
    EXPECT_EQ(calls(), std::vector<std::string>{"mapvk 0x57 0x0 0x11"});
    ASSERT_TRUE(prepareKeyRecord(withUpArrowMode(5)));
    EXPECT_EQ(calls(), (std::vector<std::string>{"mapvk 0x57 0x0 0x11", "mapvk 0x26 0x0 0x48"}));
}

TEST_F(KeyInjectorTest, SendsTheFourEventsOfBothStepKeys) {
    ASSERT_TRUE(prepareKeyRecord(withUpArrowMode(0)));
    pressKey(withUpArrowMode(0));
    releaseKey(withUpArrowMode(0));
    pressKey(withUpArrowMode(1));
    releaseKey(withUpArrowMode(1));

    const std::vector<std::string> events = sentEvents();
    ASSERT_EQ(events.size(), 4u);
    // type and time on every event, the first included, although only prepareKeyRecord sets them.
    EXPECT_EQ(withoutExtraInfo(events[0]), expectedEvent("0x57", "0x11", "0x0"));
    EXPECT_EQ(withoutExtraInfo(events[1]), expectedEvent("0x57", "0x11", "0x2"));
    EXPECT_EQ(withoutExtraInfo(events[2]), expectedEvent("0x26", "0x48", "0x1"));
    EXPECT_EQ(withoutExtraInfo(events[3]), expectedEvent("0x26", "0x48", "0x3"));
}

// Left Shift, whichever the step key: a key outside the extended block, its scan code looked up
// like the step key's.
TEST_F(KeyInjectorTest, SendsTheRunKeyAsLeftShift) {
    ASSERT_TRUE(prepareKeyRecord(withUpArrowMode(1)));
    pressKey(withUpArrowMode(1));
    pressRunKey(withUpArrowMode(1));
    releaseRunKey(withUpArrowMode(1));
    releaseKey(withUpArrowMode(1));

    const std::vector<std::string> lines = calls();
    ASSERT_EQ(lines.size(), 13u);  // the step key's lookup at preparation comes first
    EXPECT_EQ(lines[4], "mapvk 0xa0 0x0 0x2a");
    EXPECT_EQ(lines[7], "mapvk 0xa0 0x0 0x2a");
    const std::vector<std::string> events = sentEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(withoutExtraInfo(events[1]), expectedEvent("0xa0", "0x2a", "0x0"));
    EXPECT_EQ(withoutExtraInfo(events[2]), expectedEvent("0xa0", "0x2a", "0x2"));
    EXPECT_EQ(withoutExtraInfo(events[3]), expectedEvent("0x26", "0x48", "0x3"));
}

TEST_F(KeyInjectorTest, EveryNonZeroUpArrowModeSelectsTheUpArrowKey) {
    ASSERT_TRUE(prepareKeyRecord(withUpArrowMode(0)));
    const std::vector<std::int32_t> modes = {1, 2, 100, -1, INT32_MIN, INT32_MAX};
    for (std::int32_t mode : modes) {
        pressKey(withUpArrowMode(mode));
        releaseKey(withUpArrowMode(mode));
    }

    const std::vector<std::string> events = sentEvents();
    ASSERT_EQ(events.size(), 2 * modes.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE("upArrowMode " + std::to_string(modes[i / 2]));
        EXPECT_EQ(withoutExtraInfo(events[i]), expectedEvent("0x26", "0x48", i % 2 == 0 ? "0x1" : "0x3"));
    }
}

// Each event looks up its scan code and extra info right before it is sent, and sends those.
TEST_F(KeyInjectorTest, EachEventMakesItsOwnLookupsInOrder) {
    ASSERT_TRUE(prepareKeyRecord(withUpArrowMode(0)));
    pressKey(withUpArrowMode(0));
    releaseKey(withUpArrowMode(0));
    pressKey(withUpArrowMode(3));
    releaseKey(withUpArrowMode(3));

    std::vector<std::string> lines = calls();
    ASSERT_EQ(lines.size(), 13u);
    lines.erase(lines.begin());  // the lookup of the preparation
    std::set<std::string> extraInfos;
    for (std::size_t i = 0; i < lines.size(); i += 3) {
        const bool up = i >= 6;
        const std::string scan = up ? "0x48" : "0x11";
        EXPECT_EQ(lines[i], std::string("mapvk ") + (up ? "0x26" : "0x57") + " 0x0 " + scan);
        ASSERT_EQ(lines[i + 1].rfind("extrainfo ", 0), 0u) << lines[i + 1];
        const std::string extraInfo = lines[i + 1].substr(std::string("extrainfo ").size());
        extraInfos.insert(extraInfo);
        ASSERT_EQ(lines[i + 2].rfind("sendinput ", 0), 0u) << lines[i + 2];
        EXPECT_NE(lines[i + 2].find(" scan=" + scan + " "), std::string::npos) << lines[i + 2];
        EXPECT_TRUE(lines[i + 2].ends_with(" extra=" + extraInfo)) << lines[i + 2];
    }
    EXPECT_EQ(extraInfos.size(), 4u) << "the recording keyboard gives each call a value of its own";
}

Settings withModes(std::int32_t upArrowMode, std::int32_t scanCodeMode) {
    Settings settings = withUpArrowMode(upArrowMode);
    settings.scanCodeMode = scanCodeMode;
    return settings;
}

// Both scan-code modes send no virtual key and the scan-code flag, the arrow's extended flag
// kept; mode 1 takes the scan code from the layout, mode 2 from the key's place on a US keyboard.
// On an AZERTY layout the key labelled W sits where US has Z (0x2c), and Left Shift and Up
// where they always are.
TEST_F(KeyInjectorTest, ScanCodeModesSendTheScanCodeAloneFromTheLayoutOrThePlace) {
    sim::useAzertyLayout(true);
    struct Case {
        std::int32_t scanCodeMode;
        std::int32_t upArrowMode;
        bool runKey;
        const char* scan;
        const char* downFlags;
        const char* upFlags;
        bool looksUp;
    };
    const Case cases[] = {
        {1, 0, false, "0x2c", "0x8", "0xa", true},  {1, 1, false, "0x48", "0x9", "0xb", true},
        {1, 0, true, "0x2a", "0x8", "0xa", true},   {2, 0, false, "0x11", "0x8", "0xa", false},
        {2, 7, false, "0x48", "0x9", "0xb", false}, {2, 1, true, "0x2a", "0x8", "0xa", false},
    };
    ASSERT_TRUE(prepareKeyRecord(withModes(0, 1)));
    std::size_t callsBefore = calls().size();
    for (const Case& c : cases) {
        SCOPED_TRACE("scanCodeMode " + std::to_string(c.scanCodeMode) + ", upArrowMode " +
                     std::to_string(c.upArrowMode) + (c.runKey ? ", run key" : ""));
        const Settings settings = withModes(c.upArrowMode, c.scanCodeMode);
        if (c.runKey) {
            pressRunKey(settings);
            releaseRunKey(settings);
        } else {
            pressKey(settings);
            releaseKey(settings);
        }
        const std::vector<std::string> lines = calls();
        const std::vector<std::string> made(lines.begin() + static_cast<std::ptrdiff_t>(callsBefore), lines.end());
        callsBefore = lines.size();
        ASSERT_EQ(made.size(), c.looksUp ? 6u : 4u) << "a lookup only where the layout decides";
        const std::size_t sendAt = c.looksUp ? 2 : 1;
        EXPECT_EQ(withoutExtraInfo(made[sendAt]), expectedEvent("0x0", c.scan, c.downFlags));
        EXPECT_EQ(withoutExtraInfo(made[2 * sendAt + 1]), expectedEvent("0x0", c.scan, c.upFlags));
    }
}

// scanCodeMode 0 keeps the layout's scan code beside the virtual key: on AZERTY W's is 0x2c.
TEST_F(KeyInjectorTest, ScanCodeModeZeroSendsTheVirtualKeyWithTheLayoutsScanCode) {
    sim::useAzertyLayout(true);
    ASSERT_TRUE(prepareKeyRecord(withModes(0, 0)));
    pressKey(withModes(0, 0));
    releaseKey(withModes(0, 0));
    const std::vector<std::string> events = sentEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(withoutExtraInfo(events[0]), expectedEvent("0x57", "0x2c", "0x0"));
    EXPECT_EQ(withoutExtraInfo(events[1]), expectedEvent("0x57", "0x2c", "0x2"));
}

TEST_F(KeyInjectorTest, RefusedEventIsNeitherRetriedNorReported) {
    sim::setSendInputResult(0);
    ::testing::internal::CaptureStdout();
    const bool ready = prepareKeyRecord(withUpArrowMode(0));
    pressKey(withUpArrowMode(0));
    releaseKey(withUpArrowMode(0));
    const std::string printed = ::testing::internal::GetCapturedStdout();

    EXPECT_TRUE(ready);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(sentEvents().size(), 2u);
    EXPECT_EQ(calls().size(), 7u);  // the preparation's lookup and three calls an event
}

}  // namespace
