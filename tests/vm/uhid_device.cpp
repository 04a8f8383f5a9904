#include "uhid_device.hpp"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uhid.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vm {

namespace {

// The report descriptor of a Joy-Con on Bluetooth (the left and the right give the same one;
// the ids and the device information tell them apart), with its real report sizes: a game pad
// with the subcommand reply 0x21 and the standard full report 0x30 (48 bytes after the id),
// the report 0x31 with its larger data (361 bytes), the simple report 0x3f (16 buttons, a hat
// switch, four 16-bit axes), and the outputs 0x01 (subcommand) and 0x10 (rumble only), 48
// bytes each.
constexpr std::uint8_t joyConDescriptor[] = {
    0x05, 0x01,                    // usage page: generic desktop
    0x09, 0x05,                    // usage: game pad
    0xa1, 0x01,                    // collection: application
    0x06, 0x01, 0xff,              //   usage page: vendor defined 0xff01
    0x15, 0x00,                    //   logical minimum 0
    0x26, 0xff, 0x00,              //   logical maximum 255
    0x75, 0x08,                    //   report size: 8 bits
    0x85, 0x21, 0x09, 0x21,        //   report id 0x21, usage 0x21
    0x95, 0x30, 0x81, 0x02,        //   48 inputs: data, variable, absolute
    0x85, 0x30, 0x09, 0x30,        //   report id 0x30, usage 0x30
    0x95, 0x30, 0x81, 0x02,        //   48 inputs
    0x85, 0x31, 0x09, 0x31,        //   report id 0x31, usage 0x31
    0x96, 0x69, 0x01, 0x81, 0x02,  //   361 inputs
    0x85, 0x3f,                    //   report id 0x3f
    0x05, 0x09, 0x19, 0x01,        //   usage page: buttons, usage minimum 1
    0x29, 0x10, 0x25, 0x01,        //   usage maximum 16, logical maximum 1
    0x75, 0x01, 0x95, 0x10,        //   16 inputs of 1 bit
    0x81, 0x02,                    //   input: data, variable, absolute
    0x05, 0x01, 0x09, 0x39,        //   usage page: generic desktop, usage: hat switch
    0x25, 0x07, 0x75, 0x04,        //   logical maximum 7, 4 bits
    0x95, 0x01, 0x81, 0x42,        //   one input, with a null state
    0x95, 0x01, 0x81, 0x01,        //   4 bits of padding
    0x09, 0x30, 0x09, 0x31,        //   usages: x, y
    0x09, 0x33, 0x09, 0x34,        //   usages: rx, ry
    0x27, 0xff, 0xff, 0x00, 0x00,  //   logical maximum 65535
    0x75, 0x10, 0x95, 0x04,        //   4 inputs of 16 bits
    0x81, 0x02,                    //   input: data, variable, absolute
    0x06, 0x01, 0xff,              //   usage page: vendor defined 0xff01
    0x26, 0xff, 0x00, 0x75, 0x08,  //   logical maximum 255, 8 bits
    0x85, 0x01, 0x09, 0x01,        //   report id 0x01, usage 0x01
    0x95, 0x30, 0x91, 0x02,        //   48 outputs: data, variable, absolute
    0x85, 0x10, 0x09, 0x10,        //   report id 0x10, usage 0x10
    0x95, 0x30, 0x91, 0x02,        //   48 outputs
    0xc0,                          // end collection
};

void copyText(std::uint8_t* to, std::size_t size, const std::optional<std::string>& text) {
    if (text) std::strncpy(reinterpret_cast<char*>(to), text->c_str(), size - 1);
}

bool writeEvent(int fd, const uhid_event& event) {
    return ::write(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
}

}  // namespace

UhidDevice::~UhidDevice() { destroy(); }

bool UhidDevice::create(const sim::ScenarioDevice& record, std::string& error) {
    fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open /dev/uhid: ") + std::strerror(errno);
        return false;
    }
    uhid_event event{};
    event.type = UHID_CREATE2;
    uhid_create2_req& create = event.u.create2;
    // A Bluetooth HID device has a name and a unique id, which hidraw readers see as the
    // product string and the serial number; it has no manufacturer string.
    copyText(create.name, sizeof create.name, record.product);
    copyText(create.uniq, sizeof create.uniq, record.serial);
    std::strncpy(reinterpret_cast<char*>(create.phys), "stepwright-vm", sizeof create.phys - 1);
    create.rd_size = sizeof joyConDescriptor;
    std::memcpy(create.rd_data, joyConDescriptor, sizeof joyConDescriptor);
    create.bus = BUS_BLUETOOTH;  // a Joy-Con reaches a desktop over Bluetooth alone
    create.vendor = record.vendorId;
    create.product = record.productId;
    if (!writeEvent(fd, event)) {
        error = std::string("cannot create the uhid device: ") + std::strerror(errno);
        destroy();
        return false;
    }
    return true;
}

bool UhidDevice::sendInput(const std::vector<std::uint8_t>& bytes) {
    if (fd < 0) return false;
    uhid_event event{};
    event.type = UHID_INPUT2;
    event.u.input2.size = static_cast<std::uint16_t>(bytes.size());
    std::memcpy(event.u.input2.data, bytes.data(), bytes.size());
    return writeEvent(fd, event);
}

bool UhidDevice::readEvent(std::optional<OutputReport>& output) {
    output.reset();
    uhid_event event{};
    const ssize_t got = ::read(fd, &event, sizeof event);
    if (got < 0) return errno == EINTR || errno == EAGAIN;
    if (got == 0) return false;
    switch (event.type) {
        case UHID_OUTPUT: {
            const std::size_t size = std::min<std::size_t>(event.u.output.size, UHID_DATA_MAX);
            output = OutputReport{std::vector<std::uint8_t>(event.u.output.data, event.u.output.data + size)};
            break;
        }
        case UHID_GET_REPORT: refuse(UHID_GET_REPORT_REPLY, event.u.get_report.id); break;
        case UHID_SET_REPORT: refuse(UHID_SET_REPORT_REPLY, event.u.set_report.id); break;
        default: break;  // start, stop, open, close: nothing to answer
    }
    return true;
}

// A Joy-Con has no feature reports: the host is told so instead of waiting for an answer.
void UhidDevice::refuse(std::uint32_t type, std::uint32_t id) {
    uhid_event reply{};
    reply.type = type;
    if (type == UHID_GET_REPORT_REPLY) {
        reply.u.get_report_reply.id = id;
        reply.u.get_report_reply.err = EIO;
    } else {
        reply.u.set_report_reply.id = id;
        reply.u.set_report_reply.err = EIO;
    }
    writeEvent(fd, reply);
}

void UhidDevice::destroy() {
    if (fd < 0) return;
    uhid_event event{};
    event.type = UHID_DESTROY;
    writeEvent(fd, event);
    ::close(fd);
    fd = -1;
}

}  // namespace vm
