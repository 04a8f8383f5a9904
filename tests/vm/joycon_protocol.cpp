#include "joycon_protocol.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

namespace vm {

namespace {

constexpr std::size_t subcommandIdByte = 10;
constexpr std::size_t firstArgumentByte = 11;

constexpr std::uint8_t requestDeviceInfo = 0x02;
constexpr std::uint8_t readFlashCommand = 0x10;
constexpr std::uint8_t setPlayerLamps = 0x30;
constexpr std::uint8_t getPlayerLamps = 0x31;

constexpr std::uint8_t plainAck = 0x80;

constexpr std::uint16_t nintendo = 0x057e;
constexpr std::uint16_t leftJoyConProduct = 0x2006;
constexpr std::uint16_t rightJoyConProduct = 0x2007;
constexpr std::size_t rightButtonsByte = 3;
constexpr std::size_t leftButtonsByte = 5;

constexpr std::size_t replyDataByte = 15;
constexpr std::size_t replyDataSize = joyConInputSize - replyDataByte;
// A flash read answers the address and the length, then at most this many bytes.
constexpr std::size_t flashEcho = 5;
constexpr std::size_t flashReadMax = 0x1d;

constexpr MacAddress fallbackMac{0x98, 0xb6, 0xe9, 0x00, 0x00, 0x00};

// Two 12-bit values in three bytes, the first in the low bits, as stick data is packed.
void packPair(std::vector<std::uint8_t>& to, unsigned first, unsigned second) {
    to.push_back(static_cast<std::uint8_t>(first & 0xff));
    to.push_back(static_cast<std::uint8_t>((first >> 8) | ((second & 0x0f) << 4)));
    to.push_back(static_cast<std::uint8_t>(second >> 4));
}

void packLittle16(std::vector<std::uint8_t>& to, int value) {
    to.push_back(static_cast<std::uint8_t>(value & 0xff));
    to.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}

// The written parts of the flash, each at its address. A real controller's factory data
// differs a little from one to the next; these values are of that kind.
const std::map<std::uint32_t, std::vector<std::uint8_t>>& flashImage() {
    static const std::map<std::uint32_t, std::vector<std::uint8_t>> image = [] {
        std::map<std::uint32_t, std::vector<std::uint8_t>> parts;
        // Motion sensor: accelerometer offsets and scales, gyroscope offsets and scales.
        std::vector<std::uint8_t>& motion = parts[0x6020];
        for (int value : {31, -22, 12, 16384, 16384, 16384, 8, -6, 3, 13371, 13371, 13371})
            packLittle16(motion, value);
        // Left stick at 0x603d: the span above the centre, the centre, the span below it (x
        // and y each); right stick at 0x6046, in its own order: centre, span below, span above.
        std::vector<std::uint8_t>& sticks = parts[0x603d];
        packPair(sticks, 1350, 1300);
        packPair(sticks, 2050, 1990);
        packPair(sticks, 1320, 1280);
        packPair(sticks, 2040, 2010);
        packPair(sticks, 1310, 1290);
        packPair(sticks, 1340, 1305);
        return parts;
    }();
    return image;
}

}  // namespace

std::optional<JoyConSide> joyConSideOf(std::uint16_t vendorId, std::uint16_t productId) {
    if (vendorId != nintendo) return std::nullopt;
    if (productId == leftJoyConProduct) return JoyConSide::left;
    if (productId == rightJoyConProduct) return JoyConSide::right;
    return std::nullopt;
}

MacAddress macFromSerial(const std::optional<std::string>& serial) {
    if (!serial) return fallbackMac;
    unsigned part[6] = {};
    char end = 0;
    if (std::sscanf(serial->c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &part[0], &part[1], &part[2], &part[3],
                    &part[4], &part[5], &end) != 6)
        return fallbackMac;
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) mac[i] = static_cast<std::uint8_t>(part[i]);
    return mac;
}

std::vector<std::uint8_t> readFlash(std::uint32_t address, std::size_t length) {
    std::vector<std::uint8_t> bytes(length, 0xff);
    for (const auto& [start, content] : flashImage()) {
        for (std::size_t i = 0; i < content.size(); ++i) {
            const std::uint64_t at = std::uint64_t{start} + i;
            if (at >= address && at < std::uint64_t{address} + length) bytes[at - address] = content[i];
        }
    }
    return bytes;
}

void JoyConProtocol::sent(const std::vector<std::uint8_t>& report) {
    if (report.size() < 3 + held.size() || report[0] != standardReportId) return;
    std::copy_n(report.begin() + 3, held.size(), held.begin());
    if (report[2] != 0) batteryAndConnection = report[2];
}

std::optional<std::vector<std::uint8_t>> JoyConProtocol::answer(const std::vector<std::uint8_t>& output) {
    if (output.size() <= subcommandIdByte || output[0] != subcommandReportId) return std::nullopt;
    const std::uint8_t subcommand = output[subcommandIdByte];
    auto argument = [&output](std::size_t i) {
        return firstArgumentByte + i < output.size() ? output[firstArgumentByte + i] : std::uint8_t{0};
    };
    switch (subcommand) {
        case requestDeviceInfo: {
            // Firmware 4.06, the controller's side, its address, colours kept in the flash.
            std::vector<std::uint8_t> info{0x04, 0x06, static_cast<std::uint8_t>(side), 0x02};
            info.insert(info.end(), mac.begin(), mac.end());
            info.push_back(0x01);
            info.push_back(0x01);
            return reply(subcommand, plainAck | subcommand, info);
        }
        case readFlashCommand: {
            const std::uint32_t address = argument(0) | (argument(1) << 8) | (argument(2) << 16) |
                                          (static_cast<std::uint32_t>(argument(3)) << 24);
            const std::size_t length = std::min<std::size_t>(argument(4), flashReadMax);
            std::vector<std::uint8_t> data{argument(0), argument(1), argument(2), argument(3),
                                           static_cast<std::uint8_t>(length)};
            const std::vector<std::uint8_t> content = readFlash(address, length);
            data.insert(data.end(), content.begin(), content.end());
            return reply(subcommand, plainAck | subcommand, data);
        }
        case setPlayerLamps:
            playerLamps = argument(0);
            return reply(subcommand, plainAck, {});
        case getPlayerLamps:
            return reply(subcommand, plainAck | subcommand, {playerLamps});
        default:
            // The report mode, the motion sensor, the vibration and the rest: done, no data.
            return reply(subcommand, plainAck, {});
    }
}

std::vector<std::uint8_t> JoyConProtocol::reply(std::uint8_t subcommand, std::uint8_t ack,
                                                const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes(joyConInputSize, 0);
    bytes[0] = subcommandReplyId;
    bytes[1] = timer++;
    bytes[2] = batteryAndConnection;
    std::copy(held.begin(), held.end(), bytes.begin() + 3);
    bytes[13] = ack;
    bytes[14] = subcommand;
    std::copy_n(data.begin(), std::min(data.size(), replyDataSize), bytes.begin() + replyDataByte);
    return bytes;
}

std::vector<std::uint8_t> JoyConProtocol::restReport(bool shoulder) {
    const ReportBuffer standard = encodeInputReport(0, 0);
    std::vector<std::uint8_t> bytes(standard.begin(), standard.begin() + joyConInputSize);
    if (shoulder) {
        if (side == JoyConSide::left) bytes[leftButtonsByte] = buttonL;
        else bytes[rightButtonsByte] = buttonR;
    }
    bytes[1] = timer++;
    bytes[2] = batteryAndConnection;
    std::copy(held.begin() + 3, held.end(), bytes.begin() + 6);  // the sticks where they were
    return bytes;
}

}  // namespace vm
