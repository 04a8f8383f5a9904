// The key watcher of the Windows VM tests, run under Wine beside stepwright.exe:
//
//   stepwright-key-watcher.exe TRACE READY STOP
//
// Waits until Windows' HID class lists a left Joy-Con (so that stepwright.exe, which enumerates
// once, finds it), creates READY, and from then on polls the desktop's state of W and Up every
// millisecond, writing each change to TRACE, until the file STOP exists. TRACE lines are
// "T joycon" and "T key W|UP down|up", T in milliseconds of this process's performance
// counter: Wine's clocks and the VM's differ, so a test compares times within this trace only.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: the other headers need its types.
extern "C" {  // hidsdi.h of mingw-w64 declares its functions without C linkage
#include <hidsdi.h>
}
#include <mmsystem.h>
#include <setupapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr USHORT joyConVendor = 0x057e;
constexpr USHORT joyConLProduct = 0x2006;
constexpr DWORD deviceWaitMilliseconds = 120000;
constexpr DWORD devicePollMilliseconds = 50;
constexpr int stopCheckEvery = 20;  // polls

std::FILE* trace = nullptr;
LARGE_INTEGER frequency{};

long long nowMilliseconds() {
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    return count.QuadPart * 1000 / frequency.QuadPart;
}

void traceLine(const char* text) {
    std::fprintf(trace, "%lld %s\n", nowMilliseconds(), text);
    std::fflush(trace);
}

bool isLeftJoyCon(const wchar_t* path) {
    const HANDLE device = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return false;
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    const bool match = HidD_GetAttributes(device, &attributes) && attributes.VendorID == joyConVendor &&
                       attributes.ProductID == joyConLProduct;
    CloseHandle(device);
    return match;
}

bool hidClassListsJoyCon() {
    GUID hidClass{};
    HidD_GetHidGuid(&hidClass);
    const HDEVINFO set = SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof interfaceData;
    for (DWORD i = 0; !found && SetupDiEnumDeviceInterfaces(set, nullptr, &hidClass, i, &interfaceData); ++i) {
        DWORD size = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        std::vector<BYTE> bytes(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(bytes.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, detail, size, nullptr, nullptr))
            found = isLeftJoyCon(detail->DevicePath);
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

bool exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

struct WatchedKey {
    int virtualKey;
    const char* name;
    bool down;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: stepwright-key-watcher TRACE READY STOP\n");
        return 64;
    }
    QueryPerformanceFrequency(&frequency);
    trace = std::fopen(argv[1], "w");
    if (trace == nullptr) {
        std::fprintf(stderr, "key watcher: cannot write %s\n", argv[1]);
        return 1;
    }
    const DWORD waitStart = GetTickCount();
    while (!hidClassListsJoyCon()) {
        if (GetTickCount() - waitStart > deviceWaitMilliseconds) {
            std::fprintf(stderr, "key watcher: the HID class lists no left Joy-Con\n");
            return 1;
        }
        Sleep(devicePollMilliseconds);
    }
    traceLine("joycon");
    if (std::FILE* ready = std::fopen(argv[2], "w")) std::fclose(ready);

    timeBeginPeriod(1);
    WatchedKey keys[] = {{'W', "W", false}, {VK_UP, "UP", false}};
    for (int poll = 0;; ++poll) {
        for (WatchedKey& key : keys) {
            const bool down = (static_cast<unsigned short>(GetAsyncKeyState(key.virtualKey)) & 0x8000u) != 0;
            if (down == key.down) continue;
            key.down = down;
            traceLine((std::string("key ") + key.name + (down ? " down" : " up")).c_str());
        }
        if (poll % stopCheckEvery == 0 && exists(argv[3])) break;
        Sleep(1);
    }
    timeEndPeriod(1);
    std::fclose(trace);
    return 0;
}
