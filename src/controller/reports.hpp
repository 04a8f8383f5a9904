#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "controller/joy_con.hpp"

// Byte layouts of the two HID reports exchanged with a Joy-Con.

constexpr std::size_t reportBufferSize = 65;      // both directions
constexpr std::size_t outputReportLength = 49;    // bytes written per output report
constexpr std::size_t inputReadLength = 48;       // bytes asked for per read
constexpr std::uint8_t subcommandReportId = 0x01;
constexpr std::uint8_t rumbleReportId = 0x10;     // rumble data alone
constexpr std::uint8_t standardReportId = 0x30;

constexpr std::uint8_t enableGyro = 0x40;   // argument 0x01: motion sensor on
constexpr std::uint8_t setDataMode = 0x03;  // argument 0x30: standard full input report
constexpr std::uint8_t setLamp = 0x30;      // argument: player-lamp bits, 0x01 = first lamp
constexpr std::uint8_t enableVibration = 0x48;  // argument 0x01: the rumble motor on

// SL and SR, in byte 5 for the left Joy-Con and in byte 3 for the right one.
constexpr std::uint8_t buttonSr = 0x10;
constexpr std::uint8_t buttonSl = 0x20;
constexpr std::size_t leftButtonsByte = 5;
constexpr std::size_t rightButtonsByte = 3;

// Byte 2 of a standard report: the battery level in the high nibble, its bit 0x10 set while
// charging; the connection in the low nibble.
constexpr std::uint8_t batteryLevelFull = 8;
constexpr std::uint8_t batteryLevelMedium = 6;
constexpr std::uint8_t batteryLevelLow = 4;
constexpr std::uint8_t batteryLevelCritical = 2;
constexpr std::uint8_t batteryLevelUnknown = 0;  // empty, as the controller words it: one that runs never says so

using ReportBuffer = std::array<std::uint8_t, reportBufferSize>;
// Bytes 2-9 of an output report (controller/rumble.hpp).
using RumbleData = std::array<std::uint8_t, 8>;

// One standard full input report as received, with the two fields the program reads.
struct InputReport {
    ReportBuffer buffer{};      // 48 bytes read from the device, the rest zero
    std::uint8_t buttons = 0;   // the controller's own SL and SR: SR = 0x10, SL = 0x20
    std::int16_t legSwing = 0;  // bytes 21-22, signed little-endian: second gyroscope axis, with
                                // the sign that makes a lift positive
};

// Builds one subcommand output report (the first 49 bytes are to be written) and
// advances the process-wide packet number, which runs 0, 1, ..., 15, 0, ...
ReportBuffer buildSubcommandReport(std::uint8_t subcommand, std::uint8_t argument);

// Builds one rumble output report (49 bytes to be written): id 0x10, the packet number, as
// buildSubcommandReport advances it, and the rumble data.
ReportBuffer buildRumbleReport(const RumbleData& rumble);

// Decodes a receive buffer whose byte 0 is 0x30, as a left Joy-Con's worn as the README shows;
// byte 0 is not tested here.
InputReport decodeInputReport(const ReportBuffer& buffer);
// The same for the controller and the wearing of `reading`. A swing read with the other sign
// that would not fit (-32768) is the largest one the other way.
InputReport decodeInputReport(const ReportBuffer& buffer, ReportReading reading);

// A legSwing read with the other sign: -32768, which would not fit, reads 32767.
std::int16_t flippedSwing(std::int16_t legSwing);

// The receive buffer of a standard report that carries `buttons` and `legSwing`, and `battery`
// as its byte 2, every other byte zero: what decodeInputReport and batteryOf read back.
ReportBuffer encodeInputReport(std::uint8_t buttons, std::int16_t legSwing, std::uint8_t battery = 0);
// The same for the controller of `reading`: what decodeInputReport(buffer, reading) reads back.
ReportBuffer encodeInputReport(ReportReading reading, std::uint8_t buttons, std::int16_t legSwing,
                               std::uint8_t battery = 0);

// What a standard report says about the battery.
struct BatteryReading {
    std::uint8_t level = batteryLevelUnknown;  // 8, 6, 4 or 2; 0 also for a nibble that is none of these
    bool charging = false;
};

BatteryReading batteryOf(const InputReport& report);
