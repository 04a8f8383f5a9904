#pragma once

// The scenario lines that tests write again and again, built from what they stand for: the
// device record of tests/support and the detector's own hold and buttons, never restated.
// Header only, for every test that writes a scenario, on Linux and on Windows.

#include <cstdint>
#include <cstdio>
#include <string>

#include "controller/reports.hpp"
#include "stepping/step_detector.hpp"
#include "support/device_records.hpp"

namespace sim {

// The `device` line of a record, its strings in quotes while they are there (ASCII only).
inline std::string deviceLine(const testSupport::DeviceRecord& record) {
    char ids[32];
    std::snprintf(ids, sizeof ids, "device 0x%04x 0x%04x", record.vendorId, record.productId);
    std::string line = ids;
    for (const wchar_t* text : {record.manufacturer, record.product, record.serial}) {
        if (text == nullptr) break;
        line += " \"";
        for (; *text != L'\0'; ++text) line += static_cast<char>(*text);
        line += '"';
    }
    return line + "\n";
}

// The left Joy-Con listed as the Bluetooth stack lists it.
inline std::string leftJoyCon() { return deviceLine(testSupport::leftJoyCon); }

// One button held through the detector's whole hold: it acts on the last of the reports.
inline std::string buttonHold(std::uint8_t button) {
    char line[64];
    std::snprintf(line, sizeof line, "report buttons=0x%02x count=%d\n", button, static_cast<int>(holdReports));
    return line;
}

// SL held: conversion switched on (or off).
inline std::string switchOn() { return buttonHold(buttonSl); }

// SR held: the end of the run.
inline std::string srHold() { return buttonHold(buttonSr); }

// One report with the leg swinging at `swing`: a lift, above a threshold below it.
inline std::string lift(int swing = 3000) { return "report swing=" + std::to_string(swing) + "\n"; }

}  // namespace sim
