// The simulated Joy-Cons: serve the HIDAPI calls from the scenario file named by
// STEPWRIGHT_SIM_SCENARIO and write each of them to the trace.

#include <hidapi.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "sim/hid_call_hook.hpp"
#include "sim/scenario.hpp"
#include "sim/trace.hpp"

// The handle is opaque to the program; here it is one open device of the scenario: the timeline
// that the device plays, and its connection that was present when it was opened.
struct hid_device_ {
    bool nonblocking = false;
    std::size_t timeline = 0;
    std::size_t connection = 0;
};

namespace sim {

namespace {

constexpr int badScenarioStatus = 70;
constexpr int badReleaseStatus = 71;

using Clock = std::chrono::steady_clock;

// One connection's timeline as it is played: the first, then one per reappearance.
struct Connection {
    const std::vector<TimelinePoint>* points = nullptr;
    bool timelineStarted = false;
    Clock::time_point timelineStart;
    std::size_t nextPoint = 0;  // the first point of the timeline not yet taken
    bool lost = false;
};

struct Simulation {
    bool loaded = false;
    Scenario scenario;
    Clock::time_point firstCall;
    std::vector<hid_device_info*> liveLists;   // returned by hid_enumerate, not yet freed
    std::vector<hid_device_info*> freedLists;  // heads already freed
    std::vector<hid_device*> openHandles;
    // Per timeline of the scenario: its first connection, then one per reappearance.
    std::vector<std::vector<Connection>> connections;
};

constinit HidCallHook hidCallHook = nullptr;

Simulation& simulation() {
    static Simulation instance;
    return instance;
}

[[noreturn]] void fail(int status, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(status);
}

void load(Simulation& sim) {
    sim.loaded = true;
    sim.firstCall = Clock::now();
    const char* path = std::getenv("STEPWRIGHT_SIM_SCENARIO");
    if (path != nullptr && *path != '\0') {  // else no scenario: no device
        ScenarioResult result = loadScenario(path);
        if (!result.scenario) fail(badScenarioStatus, result.error);
        sim.scenario = std::move(*result.scenario);
    }
    for (const Timeline& timeline : sim.scenario.timelines) {
        std::vector<Connection>& connections = sim.connections.emplace_back();
        connections.emplace_back().points = &timeline.points;
        for (const Reappearance& reappearance : timeline.reappearances)
            connections.emplace_back().points = &reappearance.timeline;
    }
}

// What a line about the handle starts with: "@0x2007 " for a device with a timeline of its own
// beside the first, nothing for the first.
struct HandleTag {
    char text[16] = "";
};

HandleTag tagOf(const Simulation& sim, const hid_device* dev) {
    HandleTag tag;
    if (dev == nullptr) return tag;
    if (const std::optional<std::uint16_t> productId = sim.scenario.traceTag(dev->timeline))
        std::snprintf(tag.text, sizeof tag.text, "@0x%04x ", *productId);
    return tag;
}

Connection& connectionOf(Simulation& sim, const hid_device* dev) { return sim.connections[dev->timeline][dev->connection]; }

// What every call does first.
Simulation& enter() {
    beginTrace();
    if (hidCallHook != nullptr) hidCallHook();
    Simulation& sim = simulation();
    if (!sim.loaded) load(sim);
    return sim;
}

// The next point of the timeline, once it has become available; nullptr before.
const TimelinePoint* availablePoint(const Connection& connection) {
    if (!connection.timelineStarted || connection.nextPoint >= connection.points->size()) return nullptr;
    const TimelinePoint& point = (*connection.points)[connection.nextPoint];
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - connection.timelineStart);
    return elapsed.count() >= point.at ? &point : nullptr;
}

// A blocking read waits for the next point; with none to come it returns at once, where a
// device would hang the program for ever.
void waitForNextPoint(const Connection& connection) {
    if (!connection.timelineStarted || connection.nextPoint >= connection.points->size()) return;
    const TimelinePoint& point = (*connection.points)[connection.nextPoint];
    std::this_thread::sleep_until(connection.timelineStart + std::chrono::milliseconds(point.at));
}

// Once the timeline has reached its disconnect, every read and write fails; the first says so.
bool reachedDisconnect(Simulation& sim, const hid_device* dev) {
    Connection& connection = connectionOf(sim, dev);
    if (connection.lost) return true;
    const TimelinePoint* point = availablePoint(connection);
    if (point == nullptr || point->kind != TimelineKind::disconnect) return false;
    connection.lost = true;
    traceFormat("%slost", tagOf(sim, dev).text);
    return true;
}

// When the connection's disconnect takes effect; none while it is not known to come.
std::optional<Clock::time_point> disconnectTime(const Connection& connection) {
    if (!connection.timelineStarted || connection.points->empty()) return std::nullopt;
    const TimelinePoint& last = connection.points->back();
    if (last.kind != TimelineKind::disconnect) return std::nullopt;
    return connection.timelineStart + std::chrono::milliseconds(last.at);
}

// The connection of the timeline whose devices the enumeration lists now; none before its
// `appear` and between a disconnect and the reappearance after it (for ever after a disconnect
// without one).
std::optional<std::size_t> presentConnection(const Simulation& sim, std::size_t timeline) {
    const Timeline& script = sim.scenario.timelines[timeline];
    const std::vector<Connection>& connections = sim.connections[timeline];
    const Clock::time_point now = Clock::now();
    if (now < sim.firstCall + std::chrono::milliseconds(script.appearAfter)) return std::nullopt;
    for (std::size_t c = 0;; ++c) {
        const std::optional<Clock::time_point> gone = disconnectTime(connections[c]);
        if (!gone || now < *gone) return c;
        if (c + 1 >= connections.size()) return std::nullopt;
        if (now < *gone + std::chrono::milliseconds(script.reappearances[c].after)) return std::nullopt;
    }
}

// "[tag]<kind> <number> <hex bytes>", kept off the heap for every length the program writes or reads.
void traceBytes(const HandleTag& tag, const char* kind, std::size_t number, const std::uint8_t* bytes,
                std::size_t count) {
    constexpr std::size_t shortest = 1024;
    char onStack[64 + 3 * shortest];
    std::vector<char> onHeap;
    char* line = onStack;
    std::size_t size = sizeof onStack;
    if (count > shortest) {
        onHeap.resize(64 + 3 * count);
        line = onHeap.data();
        size = onHeap.size();
    }
    char* end = std::copy(tag.text, tag.text + std::char_traits<char>::length(tag.text), line);
    end = std::copy(kind, kind + std::char_traits<char>::length(kind), end);
    *end++ = ' ';
    end = std::to_chars(end, line + size, number).ptr;
    if (count > 0) *end++ = ' ';
    *end = '\0';
    appendHex(line, size, bytes, count);
    traceLine(line);
}

wchar_t* wideCopy(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    auto* copy = new wchar_t[text->size() + 1];
    std::copy(text->begin(), text->end(), copy);  // plain ASCII: one character per byte
    copy[text->size()] = L'\0';
    return copy;
}

hid_device_info* makeRecord(const ScenarioDevice& device, std::size_t number) {
    auto* record = new hid_device_info{};
    const std::string path = "sim/" + std::to_string(number);
    record->path = new char[path.size() + 1];
    std::copy(path.c_str(), path.c_str() + path.size() + 1, record->path);
    record->vendor_id = device.vendorId;
    record->product_id = device.productId;
    record->serial_number = wideCopy(device.serial);
    record->manufacturer_string = wideCopy(device.manufacturer);
    record->product_string = wideCopy(device.product);
    record->interface_number = -1;
    return record;
}

void deleteList(hid_device_info* head) {
    while (head != nullptr) {
        hid_device_info* next = head->next;
        delete[] head->path;
        delete[] head->serial_number;
        delete[] head->manufacturer_string;
        delete[] head->product_string;
        delete head;
        head = next;
    }
}

bool contains(const std::vector<hid_device_info*>& heads, const hid_device_info* head) {
    return std::find(heads.begin(), heads.end(), head) != heads.end();
}

bool matches(const ScenarioDevice& device, unsigned short vendorId, unsigned short productId) {
    return (vendorId == 0 || device.vendorId == vendorId) && (productId == 0 || device.productId == productId);
}

bool sameSerial(const std::optional<std::string>& serial, const wchar_t* wanted) {
    if (wanted == nullptr) return true;
    if (!serial) return false;
    const std::wstring wide(serial->begin(), serial->end());
    return wide == wanted;
}

}  // namespace

void setHidCallHook(HidCallHook hook) { hidCallHook = hook; }

}  // namespace sim

using namespace sim;

int hid_init(void) {
    enter();
    return 0;
}

int hid_exit(void) {
    enter();
    return 0;
}

hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
    Simulation& sim = enter();
    hid_device_info* head = nullptr;
    hid_device_info** tail = &head;
    int count = 0;
    const std::vector<ScenarioDevice>& devices = sim.scenario.devices;
    for (std::size_t place = 0; place < devices.size(); ++place) {
        if (!matches(devices[place], vendor_id, product_id)) continue;
        if (!presentConnection(sim, sim.scenario.timelineOf(place))) continue;
        *tail = makeRecord(devices[place], place);
        tail = &(*tail)->next;
        ++count;
    }
    if (head != nullptr) {
        sim.liveLists.push_back(head);
        std::erase(sim.freedLists, head);  // the address is in use again
    }
    traceFormat("enumerate %d", count);
    return head;
}

void hid_free_enumeration(hid_device_info* devs) {
    Simulation& sim = enter();
    traceLine("free");
    if (devs == nullptr) return;
    if (contains(sim.freedLists, devs)) fail(badReleaseStatus, "sim: hid_free_enumeration: the list was freed before");
    if (!contains(sim.liveLists, devs))
        fail(badReleaseStatus, "sim: hid_free_enumeration: not a list that hid_enumerate returned");
    std::erase(sim.liveLists, devs);
    sim.freedLists.push_back(devs);
    deleteList(devs);
}

namespace sim {
namespace {

// Opens the device record at `place`, none for a place past the records, while its timeline's
// device is listed; the trace names the ids asked for.
hid_device* openRecord(Simulation& sim, std::optional<std::size_t> place, unsigned short vendorId,
                       unsigned short productId) {
    std::optional<std::size_t> connection;
    std::size_t timeline = 0;
    if (place) {
        timeline = sim.scenario.timelineOf(*place);
        connection = presentConnection(sim, timeline);
    }
    const bool opens = connection && !sim.scenario.openFails;
    traceFormat("open 0x%04x 0x%04x %s", vendorId, productId, opens ? "ok" : "fail");
    if (!opens) return nullptr;
    auto* handle = new hid_device{false, timeline, *connection};
    sim.openHandles.push_back(handle);
    return handle;
}

// The place that a path "sim/N" names.
std::optional<std::size_t> placeOfPath(const Simulation& sim, const char* path) {
    constexpr std::string_view prefix = "sim/";
    const std::string_view text = path == nullptr ? std::string_view{} : std::string_view(path);
    if (!text.starts_with(prefix)) return std::nullopt;
    std::size_t place = 0;
    const char* digits = text.data() + prefix.size();
    const auto [end, error] = std::from_chars(digits, text.data() + text.size(), place);
    if (error != std::errc{} || end != text.data() + text.size() || end == digits) return std::nullopt;
    if (place >= sim.scenario.devices.size()) return std::nullopt;
    return place;
}

}  // namespace
}  // namespace sim

hid_device* hid_open(unsigned short vendor_id, unsigned short product_id, const wchar_t* serial_number) {
    Simulation& sim = enter();
    const std::vector<ScenarioDevice>& devices = sim.scenario.devices;
    std::optional<std::size_t> place;
    for (std::size_t p = 0; p < devices.size() && !place; ++p)
        if (devices[p].vendorId == vendor_id && devices[p].productId == product_id &&
            sameSerial(devices[p].serial, serial_number))
            place = p;
    return openRecord(sim, place, vendor_id, product_id);
}

hid_device* hid_open_path(const char* path) {
    Simulation& sim = enter();
    const std::optional<std::size_t> place = placeOfPath(sim, path);
    const ScenarioDevice none;
    const ScenarioDevice& device = place ? sim.scenario.devices[*place] : none;
    return openRecord(sim, place, device.vendorId, device.productId);
}

int hid_set_nonblocking(hid_device* dev, int nonblock) {
    Simulation& sim = enter();
    traceFormat("%snonblocking %d", tagOf(sim, dev).text, nonblock);
    if (dev == nullptr) return -1;
    dev->nonblocking = nonblock != 0;
    Connection& connection = connectionOf(sim, dev);
    if (dev->nonblocking && !connection.timelineStarted) {
        connection.timelineStarted = true;
        connection.timelineStart = Clock::now();
    }
    return 0;
}

int hid_write(hid_device* dev, const unsigned char* data, size_t length) {
    Simulation& sim = enter();
    if (dev == nullptr || reachedDisconnect(sim, dev)) return -1;
    traceBytes(tagOf(sim, dev), "write", length, data, length);
    return static_cast<int>(length);
}

int hid_read(hid_device* dev, unsigned char* data, size_t length) {
    Simulation& sim = enter();
    if (dev == nullptr) return -1;
    Connection& connection = connectionOf(sim, dev);
    if (!dev->nonblocking && !connection.lost) waitForNextPoint(connection);
    if (reachedDisconnect(sim, dev)) return -1;
    const TimelinePoint* point = availablePoint(connection);
    if (point == nullptr) return 0;  // nothing waiting: the buffer stays as it was
    ++connection.nextPoint;
    const std::size_t delivered = std::min(length, point->bytes.size());
    std::copy(point->bytes.begin(), point->bytes.begin() + static_cast<std::ptrdiff_t>(delivered), data);
    traceBytes(tagOf(sim, dev), "deliver", static_cast<std::size_t>(point->index), data, delivered);
    return static_cast<int>(delivered);
}

void hid_close(hid_device* dev) {
    Simulation& sim = enter();
    const bool open = std::find(sim.openHandles.begin(), sim.openHandles.end(), dev) != sim.openHandles.end();
    traceFormat("%sclose", open ? tagOf(sim, dev).text : "");
    if (dev == nullptr) return;
    if (!open) fail(badReleaseStatus, "sim: hid_close: not an open handle of hid_open");
    std::erase(sim.openHandles, dev);
    delete dev;
}
