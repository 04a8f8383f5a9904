// The answers of the real-kernel tests' virtual Joy-Con, read the way the kernel's Joy-Con
// driver reads them.

#include "vm/joycon_protocol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/output_reports.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

const vm::MacAddress mac{0x98, 0xb6, 0xe9, 0x12, 0x34, 0x56};

// The report builder takes one argument, which sits at byte 11; further arguments follow from byte
// 12. With no arguments byte 11 is 0.
Bytes subcommand(std::uint8_t id, const Bytes& arguments = {}) {
    Bytes bytes = testSupport::subcommandReport(0, id, arguments.empty() ? 0 : arguments[0]);
    for (std::size_t i = 1; i < arguments.size(); ++i) bytes[11 + i] = arguments[i];
    return bytes;
}

// The address goes lowest byte first, then the length: 0x603d and 18 become 3d 60 00 00 12 in
// hexadecimal.
Bytes flashRead(std::uint32_t address, std::uint8_t length) {
    return subcommand(0x10, {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
                             static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 24),
                             length});
}

// The flash bytes of a reply to a flash read.
Bytes flashData(const Bytes& reply, std::size_t length) { return Bytes(reply.begin() + 20, reply.begin() + 20 + length); }

// Two 12-bit values share three bytes, and at is the byte where the wanted one starts. In 00 08 80
// the low value at 0 is 0x00 plus the low half of 0x08 shifted up, 0x800; the high value at 1 is
// the upper half of 0x08 plus 0x80 shifted up by four, also 0x800.
unsigned twelveBits(const Bytes& data, std::size_t at, bool high) {
    return high ? (data[at] >> 4) | (data[at + 1] << 4) : data[at] | ((data[at + 1] & 0x0f) << 8);
}

// The cast to 16 bits brings the sign back: ff ff reads as -1, not 65535.
int little16(const Bytes& data, std::size_t at) { return static_cast<std::int16_t>(data[at] | (data[at + 1] << 8)); }

TEST(JoyConProtocol, EverySubcommandIsAckedWithItsIdInAFullSizeReply) {
    struct Case {
        std::uint8_t id;
        std::uint8_t ack;
    };
    // The last three replies carry data, and their ack is 0x80 combined with the id, such as 0x80
    // | 0x31 = 0xb1; the others get a plain 0x80.
    for (const Case c : {Case{0x03, 0x80}, Case{0x48, 0x80}, Case{0x40, 0x80}, Case{0x30, 0x80}, Case{0x38, 0x80},
                         Case{0x02, 0x82}, Case{0x10, 0x90}, Case{0x31, 0xb1}}) {
        vm::JoyConProtocol joyCon(mac);
        const std::optional<Bytes> reply = joyCon.answer(subcommand(c.id, {0x01}));
        ASSERT_TRUE(reply) << int(c.id);
        ASSERT_EQ(reply->size(), 49u) << int(c.id);
        EXPECT_EQ((*reply)[0], 0x21) << int(c.id);
        EXPECT_EQ((*reply)[13], c.ack) << int(c.id);
        EXPECT_EQ((*reply)[14], c.id) << int(c.id);
        // The level is in the top three bits of byte 2, so 0x8e gives 4.
        EXPECT_EQ((*reply)[2] >> 5, 4) << "a battery level the driver knows: full";
    }
}

// The battery of the replies and of the reports at rest is the one the last standard report
// told; a standard report that tells none (byte 2 of 0) leaves it as it was.
TEST(JoyConProtocol, RepliesAndReportsAtRestCarryTheBatteryOfTheStandardReports) {
    vm::JoyConProtocol joyCon(mac);
    const auto battery = [&joyCon] {
        return std::vector<int>{(*joyCon.answer(subcommand(0x30)))[2], joyCon.restReport(false)[2]};
    };
    Bytes report(48, 0);
    report[0] = 0x30;
    joyCon.sent(report);
    EXPECT_EQ(battery(), (std::vector<int>{0x8e, 0x8e}));
    report[2] = 0x5e;  // low, charging
    joyCon.sent(report);
    EXPECT_EQ(battery(), (std::vector<int>{0x5e, 0x5e}));
    report[2] = 0;
    joyCon.sent(report);
    EXPECT_EQ(battery(), (std::vector<int>{0x5e, 0x5e}));
    report[0] = 0x21;  // not a standard report
    report[2] = 0x2e;
    joyCon.sent(report);
    EXPECT_EQ(battery(), (std::vector<int>{0x5e, 0x5e}));
}

TEST(JoyConProtocol, OnlySubcommandsAreAnswered) {
    vm::JoyConProtocol joyCon(mac);
    Bytes rumbleOnly(10, 0);
    rumbleOnly[0] = 0x10;
    EXPECT_FALSE(joyCon.answer(rumbleOnly));
    // Starts with the subcommand report id but ends before the byte that would hold a subcommand,
    // so it must be refused without reading past its end.
    EXPECT_FALSE(joyCon.answer(Bytes{0x01, 0x00, 0x00}));
    EXPECT_FALSE(joyCon.answer(Bytes{}));
}

TEST(JoyConProtocol, RepliesCarryTheButtonsAndSticksOfTheLastStandardReport) {
    vm::JoyConProtocol joyCon(mac);
    // Before any report: nothing held, both sticks at 0x800.
    Bytes first = *joyCon.answer(subcommand(0x30, {0x01}));
    // Three button bytes, then three bytes for each stick; 00 08 80 packs 0x800 for both axes.
    EXPECT_EQ(Bytes(first.begin() + 3, first.begin() + 12), (Bytes{0, 0, 0, 0x00, 0x08, 0x80, 0x00, 0x08, 0x80}));

    Bytes report(48, 0);
    report[0] = 0x30;
    report[5] = 0x20;  // SL held
    report[7] = 0x42;
    joyCon.sent(report);
    Bytes reply = *joyCon.answer(subcommand(0x30, {0x00}));
    // Buttons and sticks have the same offsets in a standard report and in a reply, so the indexes
    // match those set above.
    EXPECT_EQ(reply[5], 0x20);
    EXPECT_EQ(reply[7], 0x42);

    // Another report id does not change what is held.
    Bytes other(48, 0);
    // Its button bytes are all 0, so taking it over would clear the held 0x20.
    other[0] = 0x21;
    joyCon.sent(other);
    EXPECT_EQ((*joyCon.answer(subcommand(0x40, {0x01})))[5], 0x20);
    EXPECT_NE(reply[1], first[1]) << "the timer moves on";
}

// The driver takes the controller's side from the device information (byte 2 of its data),
// and the ids tell which side a virtual Joy-Con plays.
TEST(JoyConProtocol, DeviceInfoNamesTheSideAndTheAddress) {
    struct Case {
        std::uint16_t productId;
        std::uint8_t type;
    } cases[] = {{0x2006, 0x01}, {0x2007, 0x02}};
    for (const Case c : cases) {
        const std::optional<vm::JoyConSide> side = vm::joyConSideOf(0x057e, c.productId);
        ASSERT_TRUE(side) << std::hex << c.productId;
        vm::JoyConProtocol joyCon(mac, *side);
        const Bytes reply = *joyCon.answer(subcommand(0x02));
        EXPECT_EQ(reply[17], c.type) << std::hex << c.productId;
        EXPECT_EQ(Bytes(reply.begin() + 19, reply.begin() + 25), Bytes(mac.begin(), mac.end()));
    }
    EXPECT_FALSE(vm::joyConSideOf(0x057e, 0x2009));
    EXPECT_FALSE(vm::joyConSideOf(0x1234, 0x2006));
}

TEST(JoyConProtocol, TheAddressComesFromASerialWrittenAsOne) {
    const vm::MacAddress fallback = vm::macFromSerial(std::nullopt);
    EXPECT_EQ(vm::macFromSerial(std::string("98:b6:e9:00:00:03")), (vm::MacAddress{0x98, 0xb6, 0xe9, 0, 0, 3}));
    EXPECT_EQ(vm::macFromSerial(std::string("98:B6:E9:AB:CD:EF")), (vm::MacAddress{0x98, 0xb6, 0xe9, 0xab, 0xcd, 0xef}));
    // The whole text must be an address: in the last case the first 17 characters are a valid one,
    // and the trailing x alone must lead to the fallback.
    for (const char* serial : {"", "0001", "98:b6:e9:00:00", "98:b6:e9:00:00:01:02", "98:b6:e9:00:00:01x"})
        EXPECT_EQ(vm::macFromSerial(std::string(serial)), fallback) << serial;
}

TEST(JoyConProtocol, FlashReadsEchoAddressAndLengthAndCapTheLength) {
    vm::JoyConProtocol joyCon(mac);
    const Bytes reply = *joyCon.answer(flashRead(0x603d, 18));
    // The echoed address and length fill bytes 15 to 19, which is why the flash bytes start at 20.
    EXPECT_EQ(Bytes(reply.begin() + 15, reply.begin() + 20), (Bytes{0x3d, 0x60, 0x00, 0x00, 18}));
    EXPECT_EQ(flashData(reply, 18), vm::readFlash(0x603d, 18));

    // Asks for 64 bytes; a 49-byte reply has 20 bytes ahead of the flash data, which leaves 29, or
    // 0x1d.
    const Bytes longRead = *joyCon.answer(flashRead(0x6000, 0x40));
    EXPECT_EQ(longRead[19], 0x1d) << "a reply holds at most 29 bytes of flash";
}

TEST(JoyConProtocol, FlashHoldsNoUserCalibrationAndIsErasedWhereNothingIsWritten) {
    // The bytes b2 a1 at these addresses would announce a user calibration; one differing byte is
    // enough to deny it.
    for (std::uint32_t magic : {0x8010u, 0x801bu, 0x8026u}) {
        const Bytes bytes = vm::readFlash(magic, 2);
        EXPECT_FALSE(bytes[0] == 0xb2 && bytes[1] == 0xa1) << std::hex << magic;
    }
    EXPECT_EQ(vm::readFlash(0x7000, 3), (Bytes{0xff, 0xff, 0xff}));
    // A read across the end of the motion sensor's data.
    const Bytes edge = vm::readFlash(0x6036, 4);
    // The motion data is 24 bytes from 0x6020 and ends at 0x6037, so the third and fourth bytes
    // read, 0x6038 and 0x6039, are already erased flash.
    EXPECT_EQ(edge[2], 0xff);
    EXPECT_EQ(edge[3], 0xff);
}

// The driver takes a stick calibration only when min < centre < max on both axes.
TEST(JoyConProtocol, FactoryStickCalibrationIsPlausible) {
    const Bytes left = vm::readFlash(0x603d, 9);
    // The left stick stores three packed pairs: the range above the centre, the centre, and the
    // range below it. The ranges are distances, so max is centre plus above and min is centre
    // minus below.
    const unsigned xAbove = twelveBits(left, 0, false), yAbove = twelveBits(left, 1, true);
    const unsigned xCentre = twelveBits(left, 3, false), yCentre = twelveBits(left, 4, true);
    const unsigned xBelow = twelveBits(left, 6, false), yBelow = twelveBits(left, 7, true);
    EXPECT_GT(xAbove, 0u);
    EXPECT_GT(yAbove, 0u);
    // A range below as large as the centre would bring min down to 0 or wrap it.
    EXPECT_LT(xBelow, xCentre);
    EXPECT_LT(yBelow, yCentre);
    // 2048 is the middle of the 12-bit range.
    EXPECT_NEAR(xCentre, 2048, 200);
    EXPECT_NEAR(yCentre, 2048, 200);

    // The right stick has another order: centre, range below, range above. The offsets 0, 3 and 6
    // therefore mean something else than for the left one.
    const Bytes right = vm::readFlash(0x6046, 9);
    EXPECT_LT(twelveBits(right, 3, false), twelveBits(right, 0, false));
    EXPECT_LT(twelveBits(right, 4, true), twelveBits(right, 1, true));
    EXPECT_GT(twelveBits(right, 6, false), 0u);
    EXPECT_GT(twelveBits(right, 7, true), 0u);
}

// Offsets near zero and scales far from them: the driver divides by scale - offset.
TEST(JoyConProtocol, FactoryMotionCalibrationIsPlausible) {
    // Four groups of three 16-bit values: accelerometer offsets at 0 and scales at 6, gyroscope
    // offsets at 12 and scales at 18.
    const Bytes motion = vm::readFlash(0x6020, 24);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(little16(motion, axis * 2), 0, 200) << "accelerometer offset " << axis;
        EXPECT_EQ(little16(motion, 6 + axis * 2), 16384) << "accelerometer scale " << axis;
        EXPECT_NEAR(little16(motion, 12 + axis * 2), 0, 200) << "gyroscope offset " << axis;
        EXPECT_EQ(little16(motion, 18 + axis * 2), 13371) << "gyroscope scale " << axis;
    }
}

TEST(JoyConProtocol, PlayerLampsAreKeptAndReadBack) {
    vm::JoyConProtocol joyCon(mac);
    joyCon.answer(subcommand(0x30, {0x01}));
    EXPECT_EQ(joyCon.lamps(), 0x01);
    EXPECT_EQ((*joyCon.answer(subcommand(0x31)))[15], 0x01);
    // Going back to 0 shows that a new lamp value replaces the old one and is not merged into it.
    joyCon.answer(subcommand(0x30, {0x00}));
    EXPECT_EQ(joyCon.lamps(), 0x00);
}

TEST(JoyConProtocol, AtRestItKeepsTheSticksWithOnlyTheShoulderButtonAndNoMotion) {
    vm::JoyConProtocol joyCon(mac);
    const Bytes neutral = joyCon.restReport(false);
    ASSERT_EQ(neutral.size(), 49u);
    EXPECT_EQ(neutral[0], 0x30);
    EXPECT_EQ(neutral[2] >> 5, 4);

    Bytes report(48, 0);
    report[0] = 0x30;
    report[2] = 0x6e;
    report[4] = 0x01;
    report[5] = 0x10;
    report[7] = 0x42;
    report[21] = 0xd0;
    joyCon.sent(report);
    const Bytes pressed = joyCon.restReport(true);
    ASSERT_EQ(pressed.size(), 49u);
    EXPECT_EQ(pressed[2], 0x6e) << "the battery as the last standard report told it";
    EXPECT_EQ(pressed[3], 0x00);
    EXPECT_EQ(pressed[4], 0x00);
    EXPECT_EQ(pressed[5], vm::buttonL);
    EXPECT_EQ(pressed[7], 0x42);
    EXPECT_EQ(pressed[21], 0x00) << "a swing would be a leg lift to the program";

    // The right Joy-Con's shoulder button is R, in its own byte.
    vm::JoyConProtocol right(mac, vm::JoyConSide::right);
    const Bytes rightPressed = right.restReport(true);
    EXPECT_EQ(rightPressed[3], vm::buttonR);
    EXPECT_EQ(rightPressed[5], 0x00);
}

}  // namespace
