#pragma once

// HIDAPI's two records, declared for the code that only passes pointers to them on; the code
// that reads their fields includes <hidapi.h>, which declares the same names.

struct hid_device_info;
struct hid_device_;
typedef struct hid_device_ hid_device;

using DeviceList = hid_device_info*;   // every HID device, taken once at start-up
using ControllerHandle = hid_device*;  // an open Joy-Con
