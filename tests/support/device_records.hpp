#pragma once

// The HID device records that the in-memory HIDAPIs of the tests and benchmarks hand out, built
// from plain fields and linked in their order, with the wide strings they point at kept alive
// beside them. Header only: the benchmarks, built without the tests, include it too.

#include <hidapi.h>

#include <string>
#include <vector>

namespace testSupport {

struct DeviceRecord {
    unsigned short vendorId = 0;
    unsigned short productId = 0;
    const wchar_t* manufacturer = nullptr;  // nullptr: absent
    const wchar_t* product = nullptr;
    const wchar_t* serial = nullptr;
};

// A left Joy-Con as the Bluetooth stack lists it.
inline constexpr DeviceRecord leftJoyCon{0x057E, 0x2006, L"Nintendo", L"Joy-Con (L)"};
// A right Joy-Con as the Bluetooth stack lists it.
inline constexpr DeviceRecord rightJoyCon{0x057E, 0x2007, L"Nintendo", L"Joy-Con (R)"};

class DeviceRecords {
public:
    explicit DeviceRecords(const std::vector<DeviceRecord>& records) : records_(records.size()) {
        // Reserved up front so that the pointers into both vectors stay valid.
        strings_.reserve(records.size() * 3);
        for (std::size_t i = 0; i < records.size(); ++i) {
            hid_device_info& record = records_[i];
            record.vendor_id = records[i].vendorId;
            record.product_id = records[i].productId;
            record.manufacturer_string = keep(records[i].manufacturer);
            record.product_string = keep(records[i].product);
            record.serial_number = keep(records[i].serial);
            record.interface_number = -1;  // none: a Bluetooth device
            record.next = i + 1 < records.size() ? &records_[i + 1] : nullptr;
        }
    }
    DeviceRecords(const DeviceRecords&) = delete;
    DeviceRecords& operator=(const DeviceRecords&) = delete;

    // The first record of the list; nullptr when it is empty.
    hid_device_info* head() { return records_.empty() ? nullptr : &records_.front(); }

private:
    wchar_t* keep(const wchar_t* text) { return text == nullptr ? nullptr : strings_.emplace_back(text).data(); }

    std::vector<std::wstring> strings_;
    std::vector<hid_device_info> records_;
};

}  // namespace testSupport
