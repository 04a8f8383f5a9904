/*
 * Defines the HIDAPI functions themselves, all backed by one shared Device. A test calls serve
 * first; hid_read then hands out the queue by advancing an index, and hid_write only counts.
 */
#include "walk_hid.hpp"

#include <algorithm>
#include <utility>

#include <hidapi.h>

#include "support/device_records.hpp"

// hidapi.h leaves this type incomplete; defining it lets Device hold one by value, so handle() is
// a real, non-null address.
struct hid_device_ {
    int unused = 0;
};

namespace walkHid {

namespace {

struct Device {
    std::vector<ReportBuffer> reports;
    std::size_t delivered = 0;
    std::size_t writes = 0;
    CallHook hook = nullptr;
    hid_device handle;
    testSupport::DeviceRecords records{{testSupport::leftJoyCon}};
};

Device& device() {
    static Device instance;
    return instance;
}

// Runs before the counters move, so a hook sees delivered() and writes() without the current call.
void enter(Call call) {
    if (device().hook != nullptr) device().hook(call);
}

}  // namespace

void serve(std::vector<ReportBuffer> reports) {
    Device& d = device();
    d.reports = std::move(reports);
    // The hook is not reset here and stays set across calls to serve.
    d.delivered = 0;
    d.writes = 0;
}

std::size_t delivered() { return device().delivered; }
std::size_t served() { return device().reports.size(); }
std::size_t writes() { return device().writes; }
void setCallHook(CallHook hook) { device().hook = hook; }
ControllerHandle handle() { return &device().handle; }

}  // namespace walkHid

using namespace walkHid;

int hid_init(void) { return 0; }
int hid_exit(void) { return 0; }

hid_device_info* hid_enumerate(unsigned short, unsigned short) {
    return device().records.head();
}

// The list belongs to Device's records, so nothing is released.
void hid_free_enumeration(hid_device_info*) {}

hid_device* hid_open(unsigned short, unsigned short, const wchar_t*) { return handle(); }

int hid_set_nonblocking(hid_device*, int) { return 0; }

int hid_write(hid_device*, const unsigned char*, size_t length) {
    enter(Call::write);
    ++device().writes;
    return static_cast<int>(length);
}

int hid_read(hid_device*, unsigned char* data, size_t length) {
    enter(Call::read);
    Device& d = device();
    if (d.delivered >= d.reports.size()) return 0;
    const ReportBuffer& report = d.reports[d.delivered++];
    // A shorter buffer truncates: with length 10, 10 bytes are copied and the next read starts a
    // new report.
    const std::size_t count = std::min(length, report.size());
    std::copy_n(report.begin(), count, data);
    return static_cast<int>(count);
}

void hid_close(hid_device*) {}
