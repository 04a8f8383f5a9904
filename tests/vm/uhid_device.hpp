#pragma once

// One HID device made by the kernel's uhid driver: whatever opens its hidraw node talks to the
// kernel's HID core as to a device on Bluetooth, and this side plays the device.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/scenario.hpp"

namespace vm {

// An output report that the host wrote to the device.
struct OutputReport {
    std::vector<std::uint8_t> bytes;  // report id in byte 0
};

class UhidDevice {
public:
    UhidDevice() = default;
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;
    ~UhidDevice();

    // Makes the device with the record's ids and strings; on failure `error` says why.
    bool create(const sim::ScenarioDevice& record, std::string& error);

    // Hands one input report to the kernel, as if the device had sent it.
    bool sendInput(const std::vector<std::uint8_t>& bytes);

    // Reads one event of the kernel: an output report, or none for the other events (those
    // that wait for an answer get a refusal). False when the device can no longer be read.
    bool readEvent(std::optional<OutputReport>& output);

    // Takes the device away, as when a controller is unplugged.
    void destroy();

    int descriptor() const { return fd; }

private:
    void refuse(std::uint32_t type, std::uint32_t id);

    int fd = -1;
};

}  // namespace vm
