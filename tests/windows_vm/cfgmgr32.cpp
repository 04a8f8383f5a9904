// A test-only cfgmgr32.dll for running stepwright.exe under Wine 8.0, never shipped or installed.
//
// HIDAPI's Windows back end resolves six functions of cfgmgr32.dll when it starts and lists no
// device when one is missing. Windows has all six; Wine 8.0 has no
// CM_Get_Device_Interface_PropertyW and only stubs of CM_Get_Device_Interface_ListW and
// CM_Get_Device_Interface_List_SizeW. Those three are made here over SetupDi, which Wine has;
// the other three go on to Wine's setupapi (cfgmgr32.def). The tests load it from the exe's
// directory with WINEDLLOVERRIDES=cfgmgr32=n.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: setupapi.h and devpropdef.h need its types.
#include <devpropdef.h>
#include <setupapi.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using CONFIGRET = DWORD;

// The results of cfgmgr32.h that these three give.
constexpr CONFIGRET crSuccess = 0x00;
constexpr CONFIGRET crInvalidPointer = 0x03;
constexpr CONFIGRET crBufferSmall = 0x1a;
constexpr CONFIGRET crNoSuchValue = 0x25;
constexpr CONFIGRET crNoSuchDeviceInterface = 0x37;

constexpr DWORD maxDeviceIdLength = 200;  // MAX_DEVICE_ID_LEN

// DEVPKEY_Device_InstanceId of devpkey.h: the one interface property that HIDAPI asks for.
constexpr DEVPROPKEY instanceIdKey = {{0x78c34fc8, 0x104a, 0x4aca, {0x9e, 0xa4, 0x52, 0x4d, 0x52, 0x99, 0x6e, 0x57}}, 256};

struct DeviceInterface {
    std::wstring path;
    std::wstring instanceId;
};

// The present interfaces of the class, of one device instance when `deviceId` names one.
std::vector<DeviceInterface> presentInterfaces(const GUID* interfaceClass, const wchar_t* deviceId) {
    std::vector<DeviceInterface> found;
    const HDEVINFO set = SetupDiGetClassDevsW(interfaceClass, deviceId != nullptr && *deviceId != 0 ? deviceId : nullptr,
                                              nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return found;
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof interfaceData;
    for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, interfaceClass, index, &interfaceData); ++index) {
        DWORD size = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        std::vector<BYTE> detailBytes(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detailBytes.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (!SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, detail, size, nullptr, &device)) continue;
        wchar_t instanceId[maxDeviceIdLength + 1] = {};
        if (!SetupDiGetDeviceInstanceIdW(set, &device, instanceId, maxDeviceIdLength + 1, nullptr)) instanceId[0] = 0;
        found.push_back({detail->DevicePath, instanceId});
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

// The paths one after the other, each ended by a null, and one more null at the end.
std::wstring pathList(const GUID* interfaceClass, const wchar_t* deviceId) {
    std::wstring list;
    for (const DeviceInterface& found : presentInterfaces(interfaceClass, deviceId)) {
        list += found.path;
        list += L'\0';
    }
    list += L'\0';
    return list;
}

// The interface's device instance id, found by its path among the present interfaces of the
// class whose GUID the path carries ("\\?\hid#...#{4d1e55b2-...}").
bool instanceIdOf(const wchar_t* path, std::wstring& instanceId) {
    const wchar_t* brace = std::wcsrchr(path, L'{');
    if (brace == nullptr || std::wcslen(brace) < 38) return false;
    GUID interfaceClass{};
    const std::wstring guidText(brace, 38);
    unsigned long data1 = 0;
    unsigned int data2 = 0, data3 = 0, bytes[8] = {};
    if (std::swscanf(guidText.c_str(), L"{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &data1, &data2, &data3, &bytes[0],
                     &bytes[1], &bytes[2], &bytes[3], &bytes[4], &bytes[5], &bytes[6], &bytes[7]) != 11)
        return false;
    interfaceClass.Data1 = data1;
    interfaceClass.Data2 = static_cast<unsigned short>(data2);
    interfaceClass.Data3 = static_cast<unsigned short>(data3);
    for (int i = 0; i < 8; ++i) interfaceClass.Data4[i] = static_cast<unsigned char>(bytes[i]);
    for (const DeviceInterface& found : presentInterfaces(&interfaceClass, nullptr)) {
        if (_wcsicmp(found.path.c_str(), path) != 0) continue;
        instanceId = found.instanceId;
        return !instanceId.empty();
    }
    return false;
}

}  // namespace

// Exported by name through cfgmgr32.def.
extern "C" {

CONFIGRET WINAPI CM_Get_Device_Interface_List_SizeW(PULONG length, LPGUID interfaceClass,
                                                                          wchar_t* deviceId, ULONG) {
    if (length == nullptr || interfaceClass == nullptr) return crInvalidPointer;
    *length = static_cast<ULONG>(pathList(interfaceClass, deviceId).size());
    return crSuccess;
}

CONFIGRET WINAPI CM_Get_Device_Interface_ListW(LPGUID interfaceClass, wchar_t* deviceId,
                                                                     wchar_t* buffer, ULONG bufferLength, ULONG) {
    if (interfaceClass == nullptr || buffer == nullptr || bufferLength == 0) return crInvalidPointer;
    const std::wstring list = pathList(interfaceClass, deviceId);
    if (list.size() > bufferLength) {
        buffer[0] = 0;
        return crBufferSmall;  // the list grew since its size was asked for
    }
    std::memcpy(buffer, list.data(), list.size() * sizeof(wchar_t));
    return crSuccess;
}

CONFIGRET WINAPI CM_Get_Device_Interface_PropertyW(const wchar_t* path, const DEVPROPKEY* key,
                                                                         DEVPROPTYPE* type, PBYTE buffer, PULONG size,
                                                                         ULONG) {
    if (path == nullptr || key == nullptr || type == nullptr || size == nullptr) return crInvalidPointer;
    if (!IsEqualGUID(key->fmtid, instanceIdKey.fmtid) || key->pid != instanceIdKey.pid) return crNoSuchValue;
    std::wstring instanceId;
    if (!instanceIdOf(path, instanceId)) return crNoSuchDeviceInterface;
    const ULONG bytes = static_cast<ULONG>((instanceId.size() + 1) * sizeof(wchar_t));
    *type = DEVPROP_TYPE_STRING;
    if (buffer == nullptr || *size < bytes) {
        *size = bytes;
        return crBufferSmall;
    }
    std::memcpy(buffer, instanceId.c_str(), bytes);
    *size = bytes;
    return crSuccess;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
