// The simulated HIDAPI as the program meets it. Its state lives for the whole process, so every
// case runs its calls in a fresh process of this test program (a death test that must exit 0);
// the parent then reads the trace that the child left.

#include <gtest/gtest.h>
#include <hidapi.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "sim/trace_reader.hpp"
#include "support/temporary_directory.hpp"

namespace {

int failedChecks = 0;

// A check inside the child: a failure is printed, and the child exits with 1.
void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "check failed: %s\n", what);
    ++failedChecks;
}
#define CHECK(condition) check((condition), #condition)

[[noreturn]] void endChild() { std::exit(failedChecks == 0 ? 0 : 1); }

class SimHidTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts the program anew
        // The parent names the directory; the child, started anew, finds it in its environment.
        if (std::getenv("SIM_HID_TEST_DIR") == nullptr) {
            const std::filesystem::path& made = directory_.emplace("stepwright-sim-hid").path();
            ASSERT_FALSE(made.empty());
            setenv("SIM_HID_TEST_DIR", made.c_str(), 1);
        }
        dir_ = std::getenv("SIM_HID_TEST_DIR");
        setenv("STEPWRIGHT_SIM_TRACE", trace().c_str(), 1);
    }

    void TearDown() override {
        if (!directory_) return;
        directory_.reset();
        unsetenv("SIM_HID_TEST_DIR");
    }

    void useScenario(const std::string& text) const {
        const std::string path = dir_ + "/scenario.txt";
        testSupport::writeFile(path, text);
        setenv("STEPWRIGHT_SIM_SCENARIO", path.c_str(), 1);
    }

    std::string trace() const { return dir_ + "/trace.txt"; }

    // The trace without its times.
    std::string traceText() const {
        std::string out;
        for (const sim::TraceLine& line : sim::readTrace(trace()).lines) out += line.text + "\n";
        return out;
    }

    std::string dir_;
    std::optional<testSupport::TemporaryDirectory> directory_;  // the parent's
};

void walkTimeline() {
    hid_device_info* list = hid_enumerate(0, 0);
    CHECK(list != nullptr && list->next == nullptr);
    CHECK(std::wstring(list->serial_number) == L"s1");
    CHECK(std::wstring(list->product_string) == L"Joy-Con (L)");
    CHECK(list->manufacturer_string == nullptr);
    CHECK(hid_open(0x057e, 0x2006, L"s2") == nullptr);
    hid_device* device = hid_open(0x057e, 0x2006, list->serial_number);
    CHECK(device != nullptr);
    CHECK(hid_set_nonblocking(device, 1) == 0);

    unsigned char buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    CHECK(hid_read(device, buffer, 2) == 2);  // cut to the length asked for
    CHECK(buffer[0] == 0x30 && buffer[1] == 0x01 && buffer[2] == 0xEE);
    CHECK(hid_read(device, buffer, 48) == 0);  // the next report is not due yet
    CHECK(buffer[0] == 0x30 && buffer[1] == 0x01 && buffer[2] == 0xEE);

    // The disconnect is due, but the report before it is still queued: it comes first.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const unsigned char command[3] = {0x01, 0x00, 0x40};
    CHECK(hid_write(device, command, 3) == 3);
    CHECK(hid_read(device, buffer, 48) == 48);
    CHECK(buffer[5] == 0x10);
    CHECK(hid_read(device, buffer, 48) == -1);
    CHECK(hid_write(device, command, 3) == -1);
    CHECK(hid_read(device, buffer, 48) == -1);
    hid_free_enumeration(list);
    hid_close(device);
    CHECK(hid_exit() == 0);
    endChild();
}

TEST_F(SimHidTest, ServesTheTimelineInOrderUntilTheDisconnect) {
    useScenario(
        "device 0x057e 0x2006 null \"Joy-Con (L)\" \"s1\"\n"
        "interval 0\n"
        "raw 30 01 02\n"
        "wait 200\n"
        "report buttons=0x10\n"
        "disconnect\n");
    EXPECT_EXIT(walkTimeline(), ::testing::ExitedWithCode(0), "");
    std::string zeros;
    for (int i = 6; i < 48; ++i) zeros += " 00";
    EXPECT_EQ(traceText(),
              "enumerate 1\n"
              "open 0x057e 0x2006 fail\n"
              "open 0x057e 0x2006 ok\n"
              "nonblocking 1\n"
              "deliver 0 30 01\n"
              "write 3 01 00 40\n"
              "deliver 1 30 00 00 00 00 10" + zeros + "\n"
              "lost\n"
              "free\n"
              "close\n");
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// appear 100, a disconnect at 20 ms of the first timeline, reappear 150: listed from 100 ms on,
// gone from the disconnect until 150 ms after it, then a new handle with a timeline of its own;
// the old handle keeps failing.
void comeAndGo() {
    CHECK(hid_enumerate(0, 0) == nullptr);
    CHECK(hid_open(0x057e, 0x2006, nullptr) == nullptr);
    sleepMs(120);
    hid_device_info* list = hid_enumerate(0, 0);
    CHECK(list != nullptr);
    hid_device* first = hid_open(0x057e, 0x2006, nullptr);
    hid_free_enumeration(list);
    CHECK(first != nullptr && hid_set_nonblocking(first, 1) == 0);
    unsigned char buffer[48] = {};
    CHECK(hid_read(first, buffer, 48) == 48 && buffer[5] == 0x01);
    sleepMs(40);
    CHECK(hid_read(first, buffer, 48) == -1);
    CHECK(hid_enumerate(0, 0) == nullptr);
    CHECK(hid_open(0x057e, 0x2006, nullptr) == nullptr);
    sleepMs(160);
    list = hid_enumerate(0, 0);
    CHECK(list != nullptr);
    hid_free_enumeration(list);
    hid_device* second = hid_open(0x057e, 0x2006, nullptr);
    CHECK(second != nullptr && second != first);
    CHECK(hid_read(first, buffer, 48) == -1);
    sleepMs(50);  // the new timeline starts at the switch: its report is due 30 ms after it
    CHECK(hid_set_nonblocking(second, 1) == 0);
    CHECK(hid_read(second, buffer, 48) == 0);
    sleepMs(40);
    CHECK(hid_read(second, buffer, 48) == 48 && buffer[5] == 0x02);
    hid_close(first);
    hid_close(second);
    endChild();
}

TEST_F(SimHidTest, AppearsLateAndReappearsWithANewHandleAfterADisconnect) {
    useScenario(
        "device 0x057e 0x2006\n"
        "appear 100\n"
        "interval 20\n"
        "report buttons=1\n"
        "disconnect\n"
        "reappear 150\n"
        "wait 30\n"
        "report buttons=2\n");
    EXPECT_EXIT(comeAndGo(), ::testing::ExitedWithCode(0), "");
    std::string rest;
    for (int i = 6; i < 48; ++i) rest += " 00";
    EXPECT_EQ(traceText(),
              "enumerate 0\n"
              "open 0x057e 0x2006 fail\n"
              "enumerate 1\n"
              "open 0x057e 0x2006 ok\n"
              "free\n"
              "nonblocking 1\n"
              "deliver 0 30 00 00 00 00 01" + rest + "\n"
              "lost\n"
              "enumerate 0\n"
              "open 0x057e 0x2006 fail\n"
              "enumerate 1\n"
              "free\n"
              "open 0x057e 0x2006 ok\n"
              "nonblocking 1\n"
              "deliver 1 30 00 00 00 00 02" + rest + "\n"
              "close\n"
              "close\n");
}

// The left Joy-Con and the right, each on its own timeline: the right listed from 100 ms on,
// opened by its path, its reports timed from its own switch to non-blocking reads, lost 200 ms
// after it and back 300 ms later with a new handle, while the left stays listed and readable.
void twoControllers() {
    hid_device_info* list = hid_enumerate(0x057e, 0);
    CHECK(list != nullptr && list->next == nullptr && std::string(list->path) == "sim/0");
    hid_free_enumeration(list);
    hid_device* left = hid_open(0x057e, 0x2006, nullptr);
    CHECK(left != nullptr && hid_set_nonblocking(left, 1) == 0);
    unsigned char buffer[48] = {};
    CHECK(hid_read(left, buffer, 48) == 48 && buffer[5] == 0x20);
    CHECK(hid_open(0x057e, 0x2007, nullptr) == nullptr);
    sleepMs(130);
    list = hid_enumerate(0x057e, 0);
    CHECK(list != nullptr && list->next != nullptr && std::string(list->next->path) == "sim/1");
    hid_free_enumeration(list);
    hid_device* right = hid_open_path("sim/1");
    CHECK(right != nullptr && hid_set_nonblocking(right, 1) == 0);
    CHECK(hid_read(right, buffer, 48) == 0);  // due 50 ms after the right's own switch
    CHECK(hid_read(left, buffer, 48) == 48 && buffer[5] == 0x10);
    sleepMs(80);
    CHECK(hid_read(right, buffer, 48) == 48 && buffer[3] == 0x20 && buffer[5] == 0);
    sleepMs(200);
    CHECK(hid_read(right, buffer, 48) == -1);
    const unsigned char command[3] = {0x01, 0x00, 0x40};
    CHECK(hid_write(left, command, 3) == 3);
    list = hid_enumerate(0x057e, 0);
    CHECK(list != nullptr && list->next == nullptr && list->product_id == 0x2006);
    hid_free_enumeration(list);
    sleepMs(350);
    hid_device* again = hid_open_path("sim/1");
    CHECK(again != nullptr && again != right && hid_set_nonblocking(again, 1) == 0);
    CHECK(hid_read(again, buffer, 48) == 48 && buffer[3] == 0x10);
    CHECK(hid_read(right, buffer, 48) == -1);
    hid_close(again);
    hid_close(right);
    hid_close(left);
    endChild();
}

TEST_F(SimHidTest, EachControllerPlaysItsOwnTimelineAndTagsItsLines) {
    useScenario(
        "device 0x057e 0x2006\n"
        "device 0x057e 0x2007\n"
        "interval 0\n"
        "report buttons=0x20\n"
        "report buttons=0x10\n"
        "controller 0x2007\n"
        "appear 100\n"
        "interval 0\n"
        "wait 50\n"
        "report right=0x20\n"
        "wait 150\n"
        "disconnect\n"
        "reappear 300\n"
        "report right=0x10\n");
    EXPECT_EXIT(twoControllers(), ::testing::ExitedWithCode(0), "");
    std::string rest;
    for (int i = 6; i < 48; ++i) rest += " 00";
    EXPECT_EQ(traceText(),
              "enumerate 1\n"
              "free\n"
              "open 0x057e 0x2006 ok\n"
              "nonblocking 1\n"
              "deliver 0 30 00 00 00 00 20" + rest + "\n"
              "open 0x057e 0x2007 fail\n"
              "enumerate 2\n"
              "free\n"
              "open 0x057e 0x2007 ok\n"
              "@0x2007 nonblocking 1\n"
              "deliver 1 30 00 00 00 00 10" + rest + "\n"
              "@0x2007 deliver 0 30 00 00 20 00 00" + rest + "\n"
              "@0x2007 lost\n"
              "write 3 01 00 40\n"
              "enumerate 1\n"
              "free\n"
              "open 0x057e 0x2007 ok\n"
              "@0x2007 nonblocking 1\n"
              "@0x2007 deliver 1 30 00 00 10 00 00" + rest + "\n"
              "@0x2007 close\n"
              "@0x2007 close\n"
              "close\n");
    const sim::Trace right = sim::readTrace(trace()).ofDevice(0x2007);
    EXPECT_EQ(right.ofKind("deliver").size(), 2u);
    EXPECT_EQ(right.lines.size(), 7u);
}

// A path that names no record opens nothing; the trace gives it no ids.
TEST_F(SimHidTest, OpenByPathFailsForPathsThatNameNoRecord) {
    useScenario("device 0x057e 0x2006\n");
    EXPECT_EXIT(
        {
            for (const char* path : {"sim/1", "sim/", "sim/0x", "usb/0", "", static_cast<const char*>(nullptr)})
                CHECK(hid_open_path(path) == nullptr);
            endChild();
        },
        ::testing::ExitedWithCode(0), "");
    std::string expected;
    for (int i = 0; i < 6; ++i) expected += "open 0x0000 0x0000 fail\n";
    EXPECT_EQ(traceText(), expected);
}

TEST_F(SimHidTest, WithoutAScenarioNothingIsListedOrOpened) {
    unsetenv("STEPWRIGHT_SIM_SCENARIO");
    EXPECT_EXIT(
        {
            CHECK(hid_enumerate(0, 0) == nullptr);
            CHECK(hid_open(0x057e, 0x2006, nullptr) == nullptr);
            endChild();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(traceText(), "enumerate 0\nopen 0x057e 0x2006 fail\n");
}

TEST_F(SimHidTest, EnumerationFiltersByIdsAndOpenFailsWhenTold) {
    useScenario("device 0x057e 0x2007\ndevice 0x057e 0x2006\ndevice 1 0x2006\nopen-fails\n");
    EXPECT_EXIT(
        {
            hid_device_info* nintendo = hid_enumerate(0x057e, 0);
            CHECK(nintendo != nullptr && nintendo->next != nullptr && nintendo->next->next == nullptr);
            hid_device_info* left = hid_enumerate(0, 0x2006);
            CHECK(left != nullptr && left->vendor_id == 0x057e && left->next->vendor_id == 1);
            CHECK(hid_open(0x057e, 0x2006, nullptr) == nullptr);
            hid_free_enumeration(left);
            hid_free_enumeration(nintendo);
            endChild();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(traceText(), "enumerate 2\nenumerate 2\nopen 0x057e 0x2006 fail\nfree\nfree\n");
}

TEST_F(SimHidTest, BadScenarioEndsTheProcessWithSeventy) {
    useScenario("device 1 2\nbogus\n");
    EXPECT_EXIT(hid_enumerate(0, 0), ::testing::ExitedWithCode(70), "sim: .*scenario.txt:2: unknown directive 'bogus'");
}

TEST_F(SimHidTest, FreeingTwiceOrAForeignListEndsTheProcessWithSeventyOne) {
    useScenario("device 1 2\ndevice 3 4\n");
    EXPECT_EXIT(
        {
            hid_device_info* list = hid_enumerate(0, 0);
            hid_free_enumeration(list);
            hid_free_enumeration(list);
        },
        ::testing::ExitedWithCode(71), "freed before");
    EXPECT_EXIT(
        {
            hid_device_info* list = hid_enumerate(0, 0);
            hid_free_enumeration(list->next);
        },
        ::testing::ExitedWithCode(71), "not a list that hid_enumerate returned");
}

}  // namespace
