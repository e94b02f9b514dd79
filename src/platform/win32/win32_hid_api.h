#pragma once

// The SetupAPI and HID class driver calls of the Windows HID back end, behind an interface so that
// tests can present any number of interfaces, any device path and any failure.

#include <windows.h>

#include <setupapi.h>

extern "C" {
#include <hidsdi.h>
}

#include <memory>

namespace korvan {

class Win32HidApi {
  public:
    virtual ~Win32HidApi() = default;

    // SetupDiGetClassDevsW for the HID interface class, present devices only. INVALID_HANDLE_VALUE
    // when the set cannot be obtained.
    virtual HDEVINFO GetPresentHidInterfaces() = 0;
    virtual BOOL EnumDeviceInterfaces(HDEVINFO set, DWORD index, SP_DEVICE_INTERFACE_DATA* data) = 0;
    virtual BOOL GetDeviceInterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                          SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                          DWORD* requiredSize) = 0;
    virtual void DestroyDeviceInfoList(HDEVINFO set) = 0;

    // CreateFileW on an existing device, shared for reading and writing.
    virtual HANDLE OpenDevice(const wchar_t* path, DWORD access, DWORD flags) = 0;
    virtual BOOL CloseHandle(HANDLE handle) = 0;
    virtual BOOLEAN GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) = 0;
    virtual BOOLEAN GetProductString(HANDLE device, void* buffer, ULONG bufferSize) = 0;
    virtual BOOLEAN FlushQueue(HANDLE device) = 0;
    // HidD_SetNumInputBuffers: how many input reports the HID class driver keeps for this handle.
    virtual BOOLEAN SetNumInputBuffers(HANDLE device, ULONG count) = 0;

    // The thread's last error after a failed call.
    virtual DWORD LastError() = 0;
};

// The calls themselves.
std::shared_ptr<Win32HidApi> MakeSystemHidApi();

}  // namespace korvan
