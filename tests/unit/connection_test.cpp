// The controller connection over a recording HIDAPI of this file: what it asks of the library,
// in which order, and what it makes of the answers.

#include <gtest/gtest.h>
#include <hidapi.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "controller/connection.hpp"
#include "controller/reinitialization.hpp"
#include "controller/silence_watch.hpp"
#include "support/device_records.hpp"

struct hid_device_ {};

namespace {

// One answer of hid_read: the bytes it delivers and its result.
struct ReadAnswer {
    std::vector<std::uint8_t> bytes;
    int result = 0;
};

struct FakeHid {
    std::vector<std::string> calls;  // in order, with the events handed to stepDone
    std::deque<ReadAnswer> reads;
    std::vector<bool> readSawClearBuffer;
    const wchar_t* openedSerial = nullptr;
    bool openFails = false;
    hid_device device;
};

FakeHid fake;

void recordEvent(DebugEvent event) { fake.calls.push_back(std::string("event ") + toString(event)); }

std::string hex(const unsigned char* data, std::size_t length) {
    std::string out;
    char byte[4];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : " %02x", data[i]);
        out += byte;
    }
    return out;
}

std::vector<std::uint8_t> report(std::uint8_t id, std::uint8_t buttons = 0) {
    const ReportBuffer encoded = encodeInputReport(buttons, 0);
    std::vector<std::uint8_t> bytes(encoded.begin(), encoded.begin() + inputReadLength);
    bytes[0] = id;
    return bytes;
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { fake = FakeHid{}; }
};

TEST_F(ConnectionTest, OpensTheFirstLeftJoyConAndPassesOverDevicesThatShareOneId) {
    testSupport::DeviceRecords records({{0x057e, 0x2007},
                                        {0x1234, 0x2006},
                                        {.vendorId = 0x057e, .productId = 0x2006, .serial = L"first"},
                                        {.vendorId = 0x057e, .productId = 0x2006, .serial = L"second"}});
    const ControllerSearch search = openJoyConL(records.head(), recordEvent);
    EXPECT_EQ(search.outcome, SearchOutcome::opened);
    EXPECT_EQ(search.handle, &fake.device);
    EXPECT_EQ(std::wstring(fake.openedSerial), L"first");
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"event joyConFound", "open 0x057e 0x2006", "event deviceOpen"}));
}

TEST_F(ConnectionTest, NoLeftJoyConMeansNoEventAndNoOpen) {
    testSupport::DeviceRecords records({{0x057e, 0x2007}, {0x2006, 0x057e}});
    EXPECT_EQ(openJoyConL(records.head(), recordEvent).outcome, SearchOutcome::notFound);
    EXPECT_EQ(openJoyConL(nullptr, recordEvent).outcome, SearchOutcome::notFound);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(ConnectionTest, FailedOpenIsNotReportedAsOpen) {
    testSupport::DeviceRecords records({{0x057e, 0x2006}});
    fake.openFails = true;
    const ControllerSearch search = openJoyConL(records.head(), recordEvent);
    EXPECT_EQ(search.outcome, SearchOutcome::openFailed);
    EXPECT_EQ(search.handle, nullptr);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"event joyConFound", "open 0x057e 0x2006"}));
}

// Three commands, each followed by its event, then non-blocking reads; one packet number each.
TEST_F(ConnectionTest, InitializationWritesThreeCommandsWithTheirEventsBetween) {
    initializeController(&fake.device, recordEvent);
    ASSERT_EQ(fake.calls.size(), 7u);
    EXPECT_EQ(fake.calls[1], "event gyroEnabling");
    EXPECT_EQ(fake.calls[3], "event dataModeChange");
    EXPECT_EQ(fake.calls[5], "event lampOff");
    EXPECT_EQ(fake.calls[6], "nonblocking 1");
    const std::string commands[] = {"00 00 00 00 00 00 00 00 40 01", "00 00 00 00 00 00 00 00 03 30",
                                    "00 00 00 00 00 00 00 00 30 00"};
    int packetNumber = -1;
    for (int i = 0; i < 3; ++i) {
        const std::string& write = fake.calls[static_cast<std::size_t>(2 * i)];
        ASSERT_TRUE(write.starts_with("write 49 01 ")) << write;
        const int number = std::stoi(write.substr(12, 2), nullptr, 16);
        if (packetNumber >= 0) {
            EXPECT_EQ(number, (packetNumber + 1) % 16);
        }
        packetNumber = number;
        EXPECT_EQ(write.substr(15, commands[i].size()), commands[i]) << write;
        EXPECT_EQ(write.size(), std::string("write 49").size() + 49 * 3);
    }
}

// Again for a silent controller, one command a call and no pause of its own: the sensor, the
// mode, the lamp as asked, and with the rumble on the motor; no event, and reads already non-blocking.
TEST_F(ConnectionTest, ReinitializationSendsEachCommandAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    for (ReinitializationCommand command : {ReinitializationCommand::motionSensor, ReinitializationCommand::reportMode,
                                            ReinitializationCommand::lamp, ReinitializationCommand::vibration,
                                            ReinitializationCommand::none})
        sendReinitializationCommand(&fake.device, command, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    ASSERT_EQ(fake.calls.size(), 4u);
    const std::string commands[] = {"00 00 00 00 00 00 00 00 40 01", "00 00 00 00 00 00 00 00 03 30",
                                    "00 00 00 00 00 00 00 00 30 01", "00 00 00 00 00 00 00 00 48 01"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(fake.calls[i].substr(15, 29), commands[i]) << fake.calls[i];
}

// rumble 1: the output reports to a paced controller come 25 ms apart: a subcommand waits, a
// rumble report too soon is not written. The pacing ends with the handle; another handle never had it.
TEST_F(ConnectionTest, PacedControllerGetsItsReportsSpacedOut) {
    hid_device other;
    paceOutputReports(&fake.device);
    const auto start = std::chrono::steady_clock::now();
    showLamp(&fake.device, 1);
    EXPECT_FALSE(sendRumble(&fake.device, neutralRumble));
    showLamp(&other, 1);
    EXPECT_TRUE(sendRumble(&other, neutralRumble));
    showLamp(&fake.device, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(24));
    ASSERT_EQ(fake.calls.size(), 4u);
    EXPECT_TRUE(fake.calls[2].starts_with("write 49 10 ")) << fake.calls[2];
    EXPECT_EQ(fake.calls[2].substr(15, 23), "00 01 40 40 00 01 40 40");
    EXPECT_EQ(fake.calls[3].substr(15, 29), "00 00 00 00 00 00 00 00 30 00");

    const auto before = std::chrono::steady_clock::now();
    stopRumble(&fake.device);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(48));
    closeControllerHandle(&fake.device);
    fake.calls.clear();
    showLamp(&fake.device, 1);
    EXPECT_TRUE(sendRumble(&fake.device, neutralRumble));
    EXPECT_EQ(fake.calls.size(), 2u);
}

TEST_F(ConnectionTest, LampWritesOneCommandWithTheValue) {
    showLamp(&fake.device, 1);
    showLamp(&fake.device, 0);
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[0].substr(15, 29), "00 00 00 00 00 00 00 00 30 01");
    EXPECT_EQ(fake.calls[1].substr(15, 29), "00 00 00 00 00 00 00 00 30 00");
}

// Each step of the poll reads once into a cleared buffer: a standard report comes back decoded;
// nothing, or a report of another id, is a step without a report, after a pause of 1 ms.
TEST_F(ConnectionTest, PollStepsGiveBackControlUntilAStandardReport) {
    const ReportBuffer encoded = encodeInputReport(buttonSl, 2000);
    const std::vector<std::uint8_t> standard(encoded.begin(), encoded.begin() + inputReadLength);
    fake.reads = {{report(0x30, 0x10), 48}, {{}, 0}, {report(0x21, 0x10), 48}, {{}, 0}, {standard, 48}};
    const ReportPoll first = readStandardReport(&fake.device);
    ASSERT_EQ(first.outcome, PollOutcome::report);
    EXPECT_EQ(first.report.buttons, 0x10);
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < 3; ++step) EXPECT_EQ(readStandardReport(&fake.device).outcome, PollOutcome::pending);
    // Three steps, each with a pause of 1 ms: the poll does not spin.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3));
    const ReportPoll second = readStandardReport(&fake.device);
    ASSERT_EQ(second.outcome, PollOutcome::report);
    EXPECT_EQ(second.report.buttons, 0x20);
    EXPECT_EQ(second.report.legSwing, 2000);
    EXPECT_TRUE(std::all_of(second.report.buffer.begin() + 48, second.report.buffer.end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(fake.readSawClearBuffer, std::vector<bool>(5, true));
}

// A short standard report after a long one of another id: the bytes past the length delivered
// are zero, not the older report's (whose swing would be a lift).
TEST_F(ConnectionTest, AShortReportCarriesZerosPastItsLength) {
    const ReportBuffer lift = encodeInputReport(buttonSr, 3000);
    std::vector<std::uint8_t> longer(lift.begin(), lift.begin() + inputReadLength);
    longer[0] = 0x21;
    fake.reads = {{longer, 48}, {{0x30, 0x00, 0x00, 0x00, 0x00, 0x20}, 6}};
    EXPECT_EQ(readStandardReport(&fake.device).outcome, PollOutcome::pending);
    const ReportPoll poll = readStandardReport(&fake.device);
    ASSERT_EQ(poll.outcome, PollOutcome::report);
    EXPECT_EQ(poll.report.buttons, 0x20);
    EXPECT_EQ(poll.report.legSwing, 0);
    EXPECT_TRUE(std::all_of(poll.report.buffer.begin() + 6, poll.report.buffer.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST_F(ConnectionTest, PollEndsWithLostWhenAReadFails) {
    fake.reads = {{report(0x21), 48}, {{}, -1}};
    EXPECT_EQ(readStandardReport(&fake.device).outcome, PollOutcome::pending);
    EXPECT_EQ(readStandardReport(&fake.device).outcome, PollOutcome::lost);
    EXPECT_TRUE(fake.reads.empty());
}

TEST_F(ConnectionTest, ReleaseAndCloseGiveBackWhatThereIs) {
    hid_device_info head{};
    releaseEnumeration(nullptr);
    closeController(nullptr);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"exit"}));
    fake.calls.clear();
    releaseEnumeration(&head);
    closeController(&fake.device);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"free", "close", "exit"}));
}

// The silence watch over the clock's readings: initialized again once a second has passed
// without a standard report, then at most every 3 s while the silence lasts; a report starts
// the second anew. Across the clock's wrap as anywhere else.
TEST(SilenceWatchTest, AsksForAReinitializationAfterASecondAndThenEveryThreeSeconds) {
    for (const std::uint32_t start : {1000u, 0xFFFFFE00u}) {
        SCOPED_TRACE(start);
        SilenceWatch watch(start);
        const struct {
            std::uint32_t after;  // milliseconds after start
            bool report;          // a standard report came at this moment
            bool due;
        } steps[] = {{999, false, false}, {1000, false, true}, {1001, false, false}, {3999, false, false},
                     {4000, false, true}, {4500, true, false},  {5499, false, false}, {6999, false, false},
                     {7000, false, true}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.after);
            if (step.report) watch.reportCame(start + step.after);
            EXPECT_EQ(watch.reinitializeDue(start + step.after), step.due);
        }
    }
}

// The re-initialization's commands over the poll steps, times given: the first at once, each
// later one at the first step at which the one before has had its 100 ms, nothing in between
// or after; across the clock's wrap as anywhere else, and anew when it is started again. With
// the rumble on, the motor's command comes last.
TEST(ReinitializationTest, GivesOneCommandAtATimeOnceItsPauseHasPassed) {
    using enum ReinitializationCommand;
    for (const std::uint32_t start : {5000u, 0xFFFFFFC0u}) {
        SCOPED_TRACE(start);
        Reinitialization reinitialization;
        EXPECT_EQ(reinitialization.due(start), none);
        reinitialization.start(true);
        for (const auto& [after, due] : {std::pair{0u, motionSensor}, {100u, reportMode}, {200u, lamp}, {299u, none},
                                         {300u, vibration}, {5000u, none}})
            EXPECT_EQ(toString(reinitialization.due(start + after)), toString(due)) << after;
        reinitialization.start();
        EXPECT_TRUE(reinitialization.underWay());
        const struct {
            std::uint32_t after;  // milliseconds after start
            ReinitializationCommand due;
        } steps[] = {{0, motionSensor}, {0, none},   {1, none},   {99, none},  {102, reportMode}, {150, none},
                     {201, none},       {202, lamp}, {302, none}, {5000, none}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.after);
            EXPECT_EQ(toString(reinitialization.due(start + step.after)), toString(step.due));
        }
        EXPECT_FALSE(reinitialization.underWay());
        reinitialization.start();
        EXPECT_EQ(reinitialization.due(start + 6000), motionSensor);
        EXPECT_EQ(reinitialization.due(start + 6099), none);
        EXPECT_EQ(reinitialization.due(start + 6100), reportMode);
    }
}

// After the program itself was stopped for a while, the silence counts from when it goes on.
TEST(SilenceWatchTest, CountsTheSilenceFromWhenTheProgramListensAgain) {
    SilenceWatch watch(0);
    watch.listenAgain(60000);
    EXPECT_FALSE(watch.reinitializeDue(60999));
    EXPECT_TRUE(watch.reinitializeDue(61000));
}

}  // namespace

// The recording HIDAPI.

hid_device* hid_open(unsigned short vendor_id, unsigned short product_id, const wchar_t* serial_number) {
    char call[32];
    std::snprintf(call, sizeof call, "open 0x%04x 0x%04x", vendor_id, product_id);
    fake.calls.push_back(call);
    fake.openedSerial = serial_number;
    return fake.openFails ? nullptr : &fake.device;
}

int hid_write(hid_device*, const unsigned char* data, size_t length) {
    fake.calls.push_back("write " + std::to_string(length) + " " + hex(data, length));
    return static_cast<int>(length);
}

int hid_set_nonblocking(hid_device*, int nonblock) {
    fake.calls.push_back("nonblocking " + std::to_string(nonblock));
    return 0;
}

int hid_read(hid_device*, unsigned char* data, size_t length) {
    EXPECT_EQ(length, 48u);
    fake.readSawClearBuffer.push_back(std::all_of(data, data + 65, [](unsigned char b) { return b == 0; }));
    if (fake.reads.empty()) {
        ADD_FAILURE() << "read with no answer left";
        return -1;
    }
    const ReadAnswer answer = fake.reads.front();
    fake.reads.pop_front();
    std::copy(answer.bytes.begin(), answer.bytes.end(), data);
    return answer.result;
}

hid_device_info* hid_enumerate(unsigned short, unsigned short) { return nullptr; }
void hid_free_enumeration(hid_device_info*) { fake.calls.push_back("free"); }
void hid_close(hid_device*) { fake.calls.push_back("close"); }
int hid_exit() {
    fake.calls.push_back("exit");
    return 0;
}
