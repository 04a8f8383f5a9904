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

// The right Joy-Con listed as the Bluetooth stack lists it.
inline std::string rightJoyCon() { return deviceLine(testSupport::rightJoyCon); }

// The `controller` line after which the directives are this record's own timeline.
inline std::string timelineOf(const testSupport::DeviceRecord& record) {
    char line[32];
    std::snprintf(line, sizeof line, "controller 0x%04x\n", record.productId);
    return line;
}

// The directives after it are the right Joy-Con's timeline.
inline std::string rightTimeline() { return timelineOf(testSupport::rightJoyCon); }

// One button held through the detector's whole hold: it acts on the last of the reports. The
// field is `buttons` for the left Joy-Con's byte, `right` for the right one's.
inline std::string buttonHold(std::uint8_t button, const char* field = "buttons") {
    char line[64];
    std::snprintf(line, sizeof line, "report %s=0x%02x count=%d\n", field, button, static_cast<int>(holdReports));
    return line;
}

// SL held: conversion switched on (or off).
inline std::string switchOn() { return buttonHold(buttonSl); }

// SR held: the end of the run.
inline std::string srHold() { return buttonHold(buttonSr); }

// The right Joy-Con's own SL and SR, in its byte of the buttons, where the left one's bits are.
inline std::string rightSwitchOn() { return buttonHold(buttonSl, "right"); }
inline std::string rightSrHold() { return buttonHold(buttonSr, "right"); }

// One report with the leg swinging at `swing`: a lift, above a threshold below it.
inline std::string lift(int swing = 3000) { return "report swing=" + std::to_string(swing) + "\n"; }

}  // namespace sim
