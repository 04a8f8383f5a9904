#include <gtest/gtest.h>

#include <string>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "controller/reports.hpp"

namespace {

std::uint8_t packetNumberOf(const ReportBuffer& report) { return report[1]; }

// Builds throw-away reports until the next one carries `wanted`.
void advancePacketNumberTo(std::uint8_t wanted) {
    const int previous = (wanted + 15) % 16;
    while (packetNumberOf(buildSubcommandReport(setLamp, 0)) != previous) {
    }
}

TEST(PacketNumberTest, TheFirstReportOfAProcessCarriesZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process runs the statement
    EXPECT_EXIT(std::_Exit(packetNumberOf(buildSubcommandReport(enableGyro, 0x01))), ::testing::ExitedWithCode(0), "");
}

TEST(PacketNumberTest, RunsFromZeroToFifteenAndAgainWhateverTheSubcommand) {
    const std::uint8_t subcommands[] = {enableGyro, setDataMode, setLamp};
    advancePacketNumberTo(0);
    std::vector<int> numbers;
    for (int i = 0; i < 33; ++i) numbers.push_back(packetNumberOf(buildSubcommandReport(subcommands[i % 3], 0x01)));
    std::vector<int> expected;
    for (int i = 0; i < 33; ++i) expected.push_back(i % 16);
    EXPECT_EQ(numbers, expected);
}

TEST(SubcommandReportTest, LampOnAtPacketNumberThreeHasTheseBytes) {
    advancePacketNumberTo(3);
    const ReportBuffer report = buildSubcommandReport(setLamp, 0x01);

    ReportBuffer expected{};  // the 49 bytes sent, then 16 bytes never sent, all zero
    expected[0] = 0x01;
    expected[1] = 0x03;
    expected[10] = 0x30;
    expected[11] = 0x01;
    EXPECT_EQ(report, expected);
}

TEST(SubcommandReportTest, CarriesTheSubcommandAndItsArgument) {
    struct Row {
        std::uint8_t subcommand;
        std::uint8_t argument;
    };
    for (const Row row : {Row{enableGyro, 0x01}, Row{setDataMode, 0x30}, Row{setLamp, 0x00}, Row{0xFF, 0xFF}}) {
        SCOPED_TRACE(static_cast<int>(row.subcommand));
        const ReportBuffer report = buildSubcommandReport(row.subcommand, row.argument);
        EXPECT_EQ(report[0], subcommandReportId);
        EXPECT_EQ(report[10], row.subcommand);
        EXPECT_EQ(report[11], row.argument);
        for (std::size_t i = 2; i < reportBufferSize; ++i) {
            if (i != 10 && i != 11) {
                EXPECT_EQ(report[i], 0) << "byte " << i;
            }
        }
    }
    EXPECT_EQ(enableGyro, 0x40);
    EXPECT_EQ(setDataMode, 0x03);
    EXPECT_EQ(setLamp, 0x30);
}

// A received standard report: id 0x30, the 48 bytes of a read filled with a pattern, the rest 0.
ReportBuffer receivedReport(std::uint8_t buttons, std::uint8_t low, std::uint8_t high) {
    ReportBuffer buffer{};
    for (std::size_t i = 0; i < inputReadLength; ++i) buffer[i] = static_cast<std::uint8_t>(0xA0 + i);
    buffer[0] = standardReportId;
    buffer[5] = buttons;
    buffer[21] = low;
    buffer[22] = high;
    return buffer;
}

TEST(DecodeInputReportTest, ReadsLegSwingAsSignedLittleEndian) {
    struct Row {
        std::uint8_t low;
        std::uint8_t high;
        std::int16_t legSwing;
    };
    for (const Row row : {Row{0xD0, 0x07, 2000}, Row{0xFF, 0x7F, 32767}, Row{0x00, 0x80, -32768}, Row{0xFF, 0xFF, -1},
                          Row{0x00, 0x00, 0}, Row{0x01, 0x00, 1}, Row{0x00, 0x01, 256}}) {
        SCOPED_TRACE(row.legSwing);
        EXPECT_EQ(decodeInputReport(receivedReport(0, row.low, row.high)).legSwing, row.legSwing);
    }
}

TEST(DecodeInputReportTest, KeepsTheButtonByteAndTheWholeBuffer) {
    struct Row {
        std::uint8_t buttons;
        bool sl;
        bool sr;
    };
    for (const Row row : {Row{0x30, true, true}, Row{0xCF, false, false}, Row{0x20, true, false}, Row{0x10, false, true}}) {
        SCOPED_TRACE(static_cast<int>(row.buttons));
        const ReportBuffer buffer = receivedReport(row.buttons, 0x34, 0x12);
        const InputReport report = decodeInputReport(buffer);
        EXPECT_EQ(report.buttons, row.buttons);
        EXPECT_EQ((report.buttons & buttonSl) != 0, row.sl);
        EXPECT_EQ((report.buttons & buttonSr) != 0, row.sr);
        EXPECT_EQ(report.buffer, buffer);
        EXPECT_EQ(report.legSwing, 0x1234);
    }
}

// Encoding writes the id, the button byte and the swing at their places and nothing else;
// decoding gives back both fields over the whole range, sign and byte order included.
TEST(EncodeInputReportTest, RoundTripsThroughTheDecoder) {
    struct Row {
        std::uint8_t buttons;
        std::int16_t legSwing;
        std::uint8_t low;
        std::uint8_t high;
    };
    for (const Row row : {Row{0x00, 0, 0x00, 0x00}, Row{buttonSl, 2000, 0xD0, 0x07}, Row{buttonSr, -1, 0xFF, 0xFF},
                          Row{0xFF, 32767, 0xFF, 0x7F}, Row{0x30, -32768, 0x00, 0x80}, Row{0x01, 256, 0x00, 0x01}}) {
        SCOPED_TRACE(row.legSwing);
        const ReportBuffer buffer = encodeInputReport(row.buttons, row.legSwing);
        ReportBuffer expected{};
        expected[0] = standardReportId;
        expected[5] = row.buttons;
        expected[21] = row.low;
        expected[22] = row.high;
        EXPECT_EQ(buffer, expected);
        const InputReport report = decodeInputReport(buffer);
        EXPECT_EQ(report.buttons, row.buttons);
        EXPECT_EQ(report.legSwing, row.legSwing);
        EXPECT_EQ(report.buffer, buffer);
    }
}

// Each controller's buttons from its own byte, and the swing with the sign of its wearing: a
// raw swing of 2000 with the other byte's buttons set, read by each controller and wearing.
TEST(DecodeInputReportTest, ReadsEachControllersButtonsAndSwingSign) {
    struct Row {
        ReportReading reading;
        std::uint8_t low;
        std::uint8_t high;
        std::uint8_t buttons;
        std::int16_t legSwing;
    };
    constexpr ReportReading left{JoyCon::left, false}, leftInverted{JoyCon::left, true};
    constexpr ReportReading right{JoyCon::right, false}, rightInverted{JoyCon::right, true};
    for (const Row row : {Row{left, 0xD0, 0x07, buttonSl, 2000}, Row{leftInverted, 0xD0, 0x07, buttonSl, -2000},
                          Row{right, 0xD0, 0x07, buttonSr, -2000}, Row{rightInverted, 0xD0, 0x07, buttonSr, 2000},
                          // -32768 read the other way is the largest swing, not a wrap to itself.
                          Row{right, 0x00, 0x80, buttonSr, 32767}, Row{leftInverted, 0xFF, 0x7F, buttonSl, -32767}}) {
        SCOPED_TRACE(std::string(toString(row.reading.joyCon)) + (row.reading.invertSwing ? " inverted" : ""));
        ReportBuffer buffer = receivedReport(buttonSl, row.low, row.high);
        buffer[rightButtonsByte] = buttonSr;
        const InputReport report = decodeInputReport(buffer, row.reading);
        EXPECT_EQ(report.buttons, row.buttons);
        EXPECT_EQ(report.legSwing, row.legSwing);
        EXPECT_EQ(report.buffer, buffer);
        if (row.legSwing == 32767 || row.legSwing == -32767) continue;  // the clamped one has no way back
        const ReportBuffer encoded = encodeInputReport(row.reading, row.buttons, row.legSwing);
        EXPECT_EQ(encoded[row.reading.joyCon == JoyCon::left ? leftButtonsByte : rightButtonsByte], row.buttons);
        EXPECT_EQ(decodeInputReport(encoded, row.reading).legSwing, row.legSwing);
        EXPECT_EQ(decodeInputReport(encoded).legSwing, decodeInputReport(buffer).legSwing);
    }
}

// Byte 2: the level in the top three bits of the high nibble, charging in its lowest bit, the
// connection in the low nibble; a level above full is no level at all. Encoding puts the byte
// where the reading looks for it.
TEST(BatteryOfTest, ReadsTheLevelAndChargingFromByteTwo) {
    struct Row {
        std::uint8_t byte;
        std::uint8_t level;
        bool charging;
    };
    for (const Row row : {Row{0x8E, 8, false}, Row{0x9E, 8, true}, Row{0x60, 6, false}, Row{0x41, 4, false},
                          Row{0x50, 4, true}, Row{0x2E, 2, false}, Row{0x30, 2, true}, Row{0x00, 0, false},
                          Row{0x10, 0, true}, Row{0xA0, 0, false}, Row{0xFF, 0, true}}) {
        SCOPED_TRACE(static_cast<int>(row.byte));
        const ReportBuffer buffer = encodeInputReport(buttonSl, 2000, row.byte);
        EXPECT_EQ(buffer[2], row.byte);
        const InputReport report = decodeInputReport(buffer);
        EXPECT_EQ(batteryOf(report).level, row.level);
        EXPECT_EQ(batteryOf(report).charging, row.charging);
        EXPECT_EQ(report.buttons, buttonSl);
        EXPECT_EQ(report.legSwing, 2000);
    }
}

}  // namespace
