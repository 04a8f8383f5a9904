#include "controller/reports.hpp"

#include <cstdint>

namespace {

// Carried in byte 1 of every output report of the run, whatever its subcommand.
std::uint8_t packetNumber = 0;

// An output report of this id with the next packet number, every other byte zero.
ReportBuffer numberedReport(std::uint8_t id) {
    ReportBuffer report{};
    report[0] = id;
    report[1] = packetNumber;
    packetNumber = packetNumber == 15 ? 0 : static_cast<std::uint8_t>(packetNumber + 1);
    return report;
}

// The right Joy-Con's gyroscope reads negated against the left one's in the same pose, and the
// mirror image of the left one's pose on the other thigh (the README's way) keeps that: there a
// lift reads negative on the right one.
bool negated(ReportReading reading) { return (reading.joyCon == JoyCon::right) != reading.invertSwing; }

std::int16_t withSign(std::int16_t raw, bool negate) { return negate ? flippedSwing(raw) : raw; }

std::size_t buttonsByte(JoyCon joyCon) { return joyCon == JoyCon::left ? leftButtonsByte : rightButtonsByte; }

}  // namespace

std::int16_t flippedSwing(std::int16_t legSwing) {
    return legSwing == INT16_MIN ? INT16_MAX : static_cast<std::int16_t>(-legSwing);
}

ReportBuffer buildSubcommandReport(std::uint8_t subcommand, std::uint8_t argument) {
    ReportBuffer report = numberedReport(subcommandReportId);
    // bytes 2-9: rumble data, left at zero
    report[10] = subcommand;
    report[11] = argument;
    return report;
}

ReportBuffer buildRumbleReport(const RumbleData& rumble) {
    ReportBuffer report = numberedReport(rumbleReportId);
    for (std::size_t i = 0; i < rumble.size(); ++i) report[2 + i] = rumble[i];
    return report;
}

InputReport decodeInputReport(const ReportBuffer& buffer) { return decodeInputReport(buffer, ReportReading{}); }

InputReport decodeInputReport(const ReportBuffer& buffer, ReportReading reading) {
    InputReport report;
    report.buffer = buffer;
    report.buttons = buffer[buttonsByte(reading.joyCon)];
    const int raw = buffer[21] + 256 * buffer[22];
    report.legSwing = withSign(static_cast<std::int16_t>(raw >= 32768 ? raw - 65536 : raw), negated(reading));
    return report;
}

ReportBuffer encodeInputReport(std::uint8_t buttons, std::int16_t legSwing, std::uint8_t battery) {
    return encodeInputReport(ReportReading{}, buttons, legSwing, battery);
}

ReportBuffer encodeInputReport(ReportReading reading, std::uint8_t buttons, std::int16_t legSwing,
                               std::uint8_t battery) {
    ReportBuffer buffer{};
    buffer[0] = standardReportId;
    buffer[2] = battery;
    buffer[buttonsByte(reading.joyCon)] = buttons;
    const auto raw = static_cast<std::uint16_t>(withSign(legSwing, negated(reading)));
    buffer[21] = static_cast<std::uint8_t>(raw & 0xFF);
    buffer[22] = static_cast<std::uint8_t>(raw >> 8);
    return buffer;
}

BatteryReading batteryOf(const InputReport& report) {
    const std::uint8_t nibble = report.buffer[2] >> 4;
    // Masks off the charging bit: 0x90 gives level 8, charging, while 0xF0 gives 14, which is
    // above full and becomes unknown.
    const auto level = static_cast<std::uint8_t>(nibble & 0x0E);
    BatteryReading reading;
    reading.level = level <= batteryLevelFull ? level : batteryLevelUnknown;
    reading.charging = (nibble & 0x01) != 0;
    return reading;
}
