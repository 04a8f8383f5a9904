// The timing controller: HIDAPI served from a generated walk, with the times of the calls that
// matter written to the events file in nanoseconds. Read from the environment:
//   STEPWRIGHT_BENCH_PATTERN   strides, lifts or none (default strides)
//   STEPWRIGHT_BENCH_REPORTS   reports of the walk proper (default 0)
//   STEPWRIGHT_BENCH_INTERVAL  milliseconds from one report to the next (default 15; 0: all at once)
//   STEPWRIGHT_BENCH_LIFT_EVERY lifts: a lift every this many reports (default 2)
//   STEPWRIGHT_BENCH_CONTROLLERS 1: the left Joy-Con; 2: the right one beside it, its own walk
//                              (rightWalkReport) on its own clock (default 1)
//   STEPWRIGHT_BENCH_EVENTS    the events file
// As with the simulated controller, each controller's walk starts when its reads become
// non-blocking: the first report is available at once, each later one an interval after the one
// before it. The pickups are counted over both.
//
// Events: "loaded T", "enumerate T", "open T", "write N T", "nonblocking T CPU VCSW ICSW",
// "firstread T", "pickup COUNT P50 P99 MAX BACKLOG" and "exit T CPU VCSW ICSW PEAKKIB RSSKIB";
// T and CPU in nanoseconds.

#include <hidapi.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "support/device_records.hpp"
#include "timing_record.hpp"
#include "walk.hpp"

struct hid_device_ {
    bool nonblocking = false;
    bool right = false;
    bool started = false;
    std::int64_t startNs = 0;
    std::uint64_t next = 0;  // the next report to deliver
};

namespace bench {

namespace {

// Pickup times (available to delivered) in 10 µs bins; the last bin takes everything longer.
constexpr std::int64_t pickupBinNs = 10'000;
constexpr std::size_t pickupBins = 2000;

struct Controller {
    Walk walk;
    std::int64_t intervalNs = 15'000'000;
    std::uint64_t reports = 0;

    std::array<hid_device, 2> devices{};
    std::uint64_t controllers = 1;
    testSupport::DeviceRecords left{{testSupport::leftJoyCon}};
    testSupport::DeviceRecords both{{testSupport::leftJoyCon, testSupport::rightJoyCon}};

    std::uint64_t delivered = 0;  // by both
    bool firstRead = true;
    std::uint64_t writes = 0;
    bool exited = false;
    Delivery last;

    std::array<std::uint32_t, pickupBins> pickups{};
    std::int64_t longestPickupNs = 0;
    std::uint64_t longestBacklog = 0;  // reports available but not yet read, at a delivery
};

std::uint64_t numberFromEnvironment(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text == nullptr || *text == '\0' ? fallback : std::strtoull(text, nullptr, 10);
}

void configure(Controller& c) {
    const char* pattern = std::getenv("STEPWRIGHT_BENCH_PATTERN");
    if (pattern != nullptr) parseWalkPattern(pattern, c.walk.pattern);
    c.walk.walkReports = numberFromEnvironment("STEPWRIGHT_BENCH_REPORTS", 0);
    c.walk.liftEvery = std::max<std::uint64_t>(numberFromEnvironment("STEPWRIGHT_BENCH_LIFT_EVERY", 2), 1);
    c.controllers = numberFromEnvironment("STEPWRIGHT_BENCH_CONTROLLERS", 1) == 2 ? 2 : 1;
    c.devices[1].right = true;
    c.intervalNs = static_cast<std::int64_t>(numberFromEnvironment("STEPWRIGHT_BENCH_INTERVAL", 15)) * 1'000'000;
    c.reports = reportCount(c.walk);
    c.pickups.fill(0);  // touched now, so that the walk never grows the resident memory by it
}

Controller& controller() {
    static Controller instance;
    static const bool configured = (configure(instance), true);
    (void)configured;
    return instance;
}

// Before main: the process image is loaded and its libraries are initialized.
const bool loaded = [] {
    controller();
    recordEvent("loaded %lld", static_cast<long long>(monotonicNanoseconds()));
    return true;
}();

std::int64_t availableAt(const Controller& c, const hid_device& d, std::uint64_t index) {
    return d.startNs + static_cast<std::int64_t>(index) * c.intervalNs;
}

void countPickup(Controller& c, const hid_device& d, std::int64_t pickupNs, std::int64_t nowNs) {
    const auto bin = static_cast<std::size_t>(std::max<std::int64_t>(pickupNs, 0) / pickupBinNs);
    ++c.pickups[std::min(bin, pickupBins - 1)];
    c.longestPickupNs = std::max(c.longestPickupNs, pickupNs);
    std::uint64_t available = c.reports;
    if (c.intervalNs > 0) available = std::min<std::uint64_t>(c.reports, static_cast<std::uint64_t>((nowNs - d.startNs) / c.intervalNs) + 1);
    c.longestBacklog = std::max(c.longestBacklog, available - d.next);
}

// The upper edge of the bin in which the given share of the pickups lies.
std::int64_t pickupPercentile(const Controller& c, std::uint64_t count, double share) {
    const auto rank = static_cast<std::uint64_t>(share * static_cast<double>(count));
    std::uint64_t seen = 0;
    for (std::size_t bin = 0; bin < pickupBins; ++bin) {
        seen += c.pickups[bin];
        if (seen > rank) return static_cast<std::int64_t>(bin + 1) * pickupBinNs;
    }
    return c.longestPickupNs;
}

void recordExit() {
    Controller& c = controller();
    if (c.exited) return;
    c.exited = true;
    const std::int64_t now = monotonicNanoseconds();
    const ProcessUsage usage = processUsage();
    const ResidentMemory memory = residentMemory();
    const std::uint64_t count = c.delivered;
    recordEvent("pickup %llu %lld %lld %lld %llu", static_cast<unsigned long long>(count),
                static_cast<long long>(pickupPercentile(c, count, 0.5)),
                static_cast<long long>(pickupPercentile(c, count, 0.99)), static_cast<long long>(c.longestPickupNs),
                static_cast<unsigned long long>(c.longestBacklog));
    recordEvent("exit %lld %lld %ld %ld %ld %ld", static_cast<long long>(now), static_cast<long long>(usage.cpuNs),
                usage.voluntarySwitches, usage.involuntarySwitches, memory.peakKib, memory.currentKib);
}

// For a program that ends without finalizing the library.
struct ExitRecorder {
    ~ExitRecorder() { recordExit(); }
} exitRecorder;

}  // namespace

Delivery lastDelivery() { return controller().last; }

}  // namespace bench

using namespace bench;

int hid_init(void) { return 0; }

int hid_exit(void) {
    recordExit();
    return 0;
}

hid_device_info* hid_enumerate(unsigned short, unsigned short) {
    recordEvent("enumerate %lld", static_cast<long long>(monotonicNanoseconds()));
    Controller& c = controller();
    return c.controllers == 2 ? c.both.head() : c.left.head();
}

void hid_free_enumeration(hid_device_info*) {}

hid_device* hid_open(unsigned short, unsigned short productId, const wchar_t*) {
    recordEvent("open %lld", static_cast<long long>(monotonicNanoseconds()));
    Controller& c = controller();
    const bool right = productId == testSupport::rightJoyCon.productId;
    if (right && c.controllers < 2) return nullptr;
    return &c.devices[right ? 1 : 0];
}

int hid_set_nonblocking(hid_device* dev, int nonblock) {
    const std::int64_t now = monotonicNanoseconds();
    dev->nonblocking = nonblock != 0;
    if (dev->nonblocking && !dev->started) {
        dev->started = true;
        dev->startNs = now;
    }
    const ProcessUsage usage = processUsage();
    recordEvent("nonblocking %lld %lld %ld %ld", static_cast<long long>(now), static_cast<long long>(usage.cpuNs),
                usage.voluntarySwitches, usage.involuntarySwitches);
    return 0;
}

int hid_write(hid_device*, const unsigned char*, size_t length) {
    recordEvent("write %llu %lld", static_cast<unsigned long long>(++controller().writes),
                static_cast<long long>(monotonicNanoseconds()));
    return static_cast<int>(length);
}

int hid_read(hid_device* dev, unsigned char* data, size_t length) {
    const std::int64_t now = monotonicNanoseconds();
    Controller& c = controller();
    if (c.firstRead) {
    c.firstRead = false;
        recordEvent("firstread %lld", static_cast<long long>(now));
    }
    if (!dev->started || dev->next >= c.reports) return 0;
    const std::int64_t available = availableAt(c, *dev, dev->next);
    if (now < available) return 0;  // nothing waiting: the buffer stays as it was
    const ReportBuffer report = dev->right ? rightWalkReport(c.walk, dev->next) : walkReport(c.walk, dev->next);
    const std::size_t count = std::min(length, inputReadLength);
    std::memcpy(data, report.data(), count);
    c.last = Delivery{true, dev->next, available, dev->right};
    ++dev->next;
    ++c.delivered;
    countPickup(c, *dev, now - available, now);
    return static_cast<int>(count);
}

void hid_close(hid_device*) {}
