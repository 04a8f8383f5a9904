#pragma once

// What a Joy-Con, the left or the right, answers on Bluetooth, as the virtual Joy-Con of the
// real-kernel tests plays it: every subcommand (output report 0x01) gets a subcommand reply (input report 0x21)
// at once, carrying the buttons held at that moment, a battery level, and for the device
// information and the flash reads the data that the kernel's Joy-Con driver needs to set the
// controller up. Pure logic: bytes in, bytes out.
//
// A subcommand reply, 49 bytes:
//   0      0x21
//   1      timer, one step a report
//   2      battery level (high nibble) and connection (low nibble)
//   3-5    buttons (byte 3: the right Joy-Con's own, SR 0x10, SL 0x20, R 0x40; byte 5: the
//          left Joy-Con's own, SR 0x10, SL 0x20, L 0x40)
//   6-11   left and right stick, 12 bits an axis
//   12     vibrator
//   13     ack: 0x80, or 0x80 | the subcommand id when data follows
//   14     the subcommand id
//   15-48  data

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controller/reports.hpp"

namespace vm {

constexpr std::size_t joyConInputSize = 49;  // 0x21 and 0x30, report id included
constexpr std::uint8_t subcommandReplyId = 0x21;
constexpr std::uint8_t buttonL = 0x40;  // byte 5
constexpr std::uint8_t buttonR = 0x40;  // byte 3

using MacAddress = std::array<std::uint8_t, 6>;

// Which Joy-Con it is: the controller type that its device information gives.
enum class JoyConSide : std::uint8_t { left = 0x01, right = 0x02 };

// The side of the Joy-Con with these ids (057E:2006 the left, 057E:2007 the right); none for
// any other device.
std::optional<JoyConSide> joyConSideOf(std::uint16_t vendorId, std::uint16_t productId);

// The address in a serial number written "98:b6:e9:00:00:01" (as a Bluetooth device's unique
// id is), or a fixed one when the serial is absent or not of that form.
MacAddress macFromSerial(const std::optional<std::string>& serial);

// `length` bytes of the controller's flash from `address`: factory calibration of both sticks
// and of the motion sensor, no user calibration, 0xff wherever nothing is written.
std::vector<std::uint8_t> readFlash(std::uint32_t address, std::size_t length);

class JoyConProtocol {
public:
    explicit JoyConProtocol(MacAddress mac, JoyConSide side = JoyConSide::left) : mac(mac), side(side) {}

    // Notes an input report that the device sent: a standard report sets what is held, and
    // when its byte 2 is not 0, the battery and connection byte of what follows.
    void sent(const std::vector<std::uint8_t>& report);

    // The reply to one output report, or none: only a subcommand is answered.
    std::optional<std::vector<std::uint8_t>> answer(const std::vector<std::uint8_t>& output);

    // A standard report of the controller at rest: the sticks of the last standard report
    // sent, no motion, and no button held but its shoulder button (L on the left, R on the
    // right), when `shoulder` says so.
    std::vector<std::uint8_t> restReport(bool shoulder);

    std::uint8_t lamps() const { return playerLamps; }

private:
    std::vector<std::uint8_t> reply(std::uint8_t subcommand, std::uint8_t ack,
                                    const std::vector<std::uint8_t>& data);

    MacAddress mac;
    JoyConSide side;
    // Bytes 3-11 of the last standard report: the buttons and sticks held. Before the first
    // one, nothing held and both sticks at their centre.
    std::array<std::uint8_t, 9> held{0x00, 0x00, 0x00, 0x00, 0x08, 0x80, 0x00, 0x08, 0x80};
    std::uint8_t timer = 0;
    std::uint8_t playerLamps = 0;
    // Byte 2 of the replies and of the reports at rest: battery full (4 in the top three bits), a
    // Joy-Con on its own battery, until a standard report tells another.
    std::uint8_t batteryAndConnection = 0x8e;
};

}  // namespace vm
