#pragma once

// Runs each diagnostics test in a fresh working directory of its own, with the console
// captured and standard input taken from a given text, so that parallel tests never meet.

#include <gtest/gtest.h>
#include <hidapi.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.hpp"
#include "support/device_records.hpp"
#include "support/temporary_directory.hpp"

class DiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Everything printed between the two calls.
    void startConsole();
    std::string stopConsole();

    // Standard input holds exactly this text, then its end.
    void giveInput(std::string_view text);

    bool logExists() const;
    std::string logOnDisk() const;  // the bytes as stored, CR LF and all

    std::filesystem::path root_;

private:
    std::optional<testSupport::TemporaryDirectory> directory_;
    std::filesystem::path previousDirectory_;
    int savedStdout_ = -1;
};

Settings levels(int debugDisplay, int debugLog);

// 9:05:07 on 3 November 2020, local time.
std::tm fixedTime();
std::tm localTime(int year, int month, int day, int hour, int minute, int second);

// The left Joy-Con as the only record.
inline const std::vector<testSupport::DeviceRecord> joyConOnly{{1406, 8198, L"Nintendo", L"Wireless Gamepad"}};

// What the list above prints, in both places.
inline constexpr std::string_view joyConListText =
    "Device list\nvendor_id:1406\nproduct_id:8198\nmanufacturer_string:Nintendo\n"
    "product_string:Wireless Gamepad\n\n";
