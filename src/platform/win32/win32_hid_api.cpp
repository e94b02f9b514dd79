/*
 * Implements Win32HidApi by passing each call straight to SetupAPI, the HID class driver functions
 * or CreateFileW, adding only the HID interface class GUID and the attribute structure's size.
 * MakeSystemHidApi hands this implementation out as a shared pointer.
 */
#include "platform/win32/win32_hid_api.h"

namespace korvan {
namespace {

class SystemHidApi final : public Win32HidApi {
  public:
    HDEVINFO GetPresentHidInterfaces() override {
        GUID hidClass{};
        HidD_GetHidGuid(&hidClass);
        return SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    }
    BOOL EnumDeviceInterfaces(HDEVINFO set, DWORD index, SP_DEVICE_INTERFACE_DATA* data) override {
        GUID hidClass{};
        HidD_GetHidGuid(&hidClass);
        // Filtering by the HID class makes `index` count only HID interfaces in the set.
        return SetupDiEnumDeviceInterfaces(set, nullptr, &hidClass, index, data);
    }
    BOOL GetDeviceInterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                  SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                  DWORD* requiredSize) override {
        // With a null detail and size 0 this fails but reports the buffer size needed in
        // requiredSize.
        return SetupDiGetDeviceInterfaceDetailW(set, data, detail, detailSize, requiredSize, nullptr);
    }
    void DestroyDeviceInfoList(HDEVINFO set) override { SetupDiDestroyDeviceInfoList(set); }
    HANDLE OpenDevice(const wchar_t* path, DWORD access, DWORD flags) override {
        return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags,
                           nullptr);
    }
    // Qualified so it reaches the Win32 function and not this member, which would recurse.
    BOOL CloseHandle(HANDLE handle) override { return ::CloseHandle(handle); }
    BOOLEAN GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) override {
        // HidD_GetAttributes needs Size filled in before the call.
        attributes->Size = sizeof *attributes;
        return HidD_GetAttributes(device, attributes);
    }
    BOOLEAN GetProductString(HANDLE device, void* buffer, ULONG bufferSize) override {
        return HidD_GetProductString(device, buffer, bufferSize);
    }
    BOOLEAN FlushQueue(HANDLE device) override { return HidD_FlushQueue(device); }
    BOOLEAN SetNumInputBuffers(HANDLE device, ULONG count) override { return HidD_SetNumInputBuffers(device, count); }
    // Only meaningful right after the failed call, before another Win32 call overwrites it.
    DWORD LastError() override { return GetLastError(); }
};

}  // namespace

std::shared_ptr<Win32HidApi> MakeSystemHidApi() {
    return std::make_shared<SystemHidApi>();
}

}  // namespace korvan
