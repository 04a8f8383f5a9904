/*
 * Prints device lists built in memory and compares console and log with the exact text expected.
 * Each test goes through print, which captures both outputs by way of the fixture; the log must
 * hold the same text as the console, after its opening time stamp.
 */
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/diagnostics.hpp"
#include "diagnostics_fixture.hpp"

namespace {

// Comes from opening the log with fixedTime(); the fields carry no leading zeros.
constexpr std::string_view header = "\n\n2020-11-3 9:5:7\n";

// The list as the console shows it and the log holds it (line ends as the program wrote them).
struct Printed {
    std::string console;
    std::string log;
};

class DeviceListTest : public DiagnosticsTest {
protected:
    Printed print(hid_device_info* list) {
        startConsole();
        openDebugLogAt(levels(1, 1), fixedTime());
        printDeviceList(list);
        // Closed before logOnDisk reads the file, so that everything written is there.
        closeDebugLog();
        Printed printed{stopConsole(), {}};
        for (char c : logOnDisk())
            if (c != '\r') printed.log += c;
        return printed;
    }
};

TEST_F(DeviceListTest, AbsentAndNonAsciiStringsKeepEveryLineAndRecord) {
    testSupport::DeviceRecords list({
        {1406, 8198, L"Nintendo", L"Wireless Gamepad"},
        {65535, 0, nullptr, nullptr},
        {1, 2, L"Caf\u00e9 \u65e5\u672c", L"\U0001F3AE pad"},
        {3, 4, L"\xD83C\xDFAE", L"x\xD83Cy"},  // a UTF-16 surrogate pair, a lone surrogate
        {1133, 49271, L"Logitech", L"USB Receiver"},
    });
    const std::string expected =
        "Device list\n"
        "vendor_id:1406\nproduct_id:8198\nmanufacturer_string:Nintendo\nproduct_string:Wireless Gamepad\n\n"
        "vendor_id:65535\nproduct_id:0\nmanufacturer_string:\nproduct_string:\n\n"
        "vendor_id:1\nproduct_id:2\nmanufacturer_string:Caf? ??\nproduct_string:? pad\n\n"
        "vendor_id:3\nproduct_id:4\nmanufacturer_string:?\nproduct_string:x?y\n\n"
        "vendor_id:1133\nproduct_id:49271\nmanufacturer_string:Logitech\nproduct_string:USB Receiver\n\n";

    const Printed printed = print(list.head());
    EXPECT_EQ(printed.console, expected);
    EXPECT_EQ(printed.log, std::string(header) + expected);
}

TEST_F(DeviceListTest, EmptyListGivesTheHeadingAlone) {
    const Printed printed = print(nullptr);
    EXPECT_EQ(printed.console, "Device list\n");
    EXPECT_EQ(printed.log, std::string(header) + "Device list\n");
}

}  // namespace
