#include "platform/win32/setupapi_hid_enumerator.h"

#include <cstddef>
#include <cwchar>
#include <iostream>
#include <vector>

#include "platform/win32/overlapped_hid_device.h"
#include "platform/win32/win32_text.h"

namespace korvan {
namespace {

// HidD_GetProductString takes a buffer in bytes; 256 bytes hold 127 characters and a terminator.
constexpr ULONG kProductStringBytes = 256;
// Input reports the class driver queues for an open gateway (see Open()).
constexpr ULONG kInputBuffers = 512;

// Releases the device information set on every way out of Enumerate().
class DeviceSet {
  public:
    DeviceSet(Win32HidApi& api, HDEVINFO set) : api_(api), set_(set) {}
    ~DeviceSet() {
        if (set_ != INVALID_HANDLE_VALUE) {
            api_.DestroyDeviceInfoList(set_);
        }
    }
    DeviceSet(const DeviceSet&) = delete;
    DeviceSet& operator=(const DeviceSet&) = delete;
    HDEVINFO Get() const { return set_; }

  private:
    Win32HidApi& api_;
    HDEVINFO set_;
};

// Access denied is reported as a plain failure: on Windows it means another program holds the
// interface, not a missing permission rule that the user could install (what kAccessDenied tells).
HidOpenError OpenErrorOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DEVICE_NOT_CONNECTED:
            return HidOpenError::kNotFound;
        default:
            return HidOpenError::kFailed;
    }
}

}  // namespace

SetupApiHidEnumerator::SetupApiHidEnumerator(std::shared_ptr<Win32HidApi> api, std::ostream* diagnostics)
    : api_(std::move(api)), diagnostics_(diagnostics != nullptr ? diagnostics : &std::cerr) {}

std::optional<std::vector<HidInterfaceInfo>> SetupApiHidEnumerator::Enumerate() {
    const DeviceSet set(*api_, api_->GetPresentHidInterfaces());
    if (set.Get() == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::vector<HidInterfaceInfo> interfaces;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA member{};
        member.cbSize = sizeof member;
        if (api_->EnumDeviceInterfaces(set.Get(), index, &member) == FALSE) {
            if (api_->LastError() != ERROR_NO_MORE_ITEMS) {
                *diagnostics_ << "Index:" << index
                              << " HID interface list ended early. Error:" << api_->LastError() << "\n";
            }
            break;
        }

        // Ask how large the detail is, then fetch it into a buffer of that size: device paths have
        // no fixed upper length.
        DWORD required = 0;
        api_->GetDeviceInterfaceDetail(set.Get(), &member, nullptr, 0, &required);
        if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
            *diagnostics_ << "Nelze nalest system name pro toto zarizeni. Index:" << index << "\n";
            continue;
        }
        // DWORD-aligned storage for the variable-length structure.
        std::vector<DWORD> storage((required + sizeof(DWORD) - 1) / sizeof(DWORD) + 1, 0);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (api_->GetDeviceInterfaceDetail(set.Get(), &member, detail, required, nullptr) == FALSE) {
            *diagnostics_ << "Nelze nalest system name pro toto zarizeni. Index:" << index << "\n";
            continue;
        }
        // The path ends at its terminator or at the end of what the system filled in.
        const std::size_t pathChars =
            (required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(wchar_t);
        const std::wstring path(detail->DevicePath, wcsnlen(detail->DevicePath, pathChars));

        // Attributes and strings can be read without read or write access, so interfaces that another
        // program holds exclusively (keyboards, mice) are listed as well.
        HANDLE device = api_->OpenDevice(path.c_str(), 0, 0);
        if (device == INVALID_HANDLE_VALUE) {
            *diagnostics_ << "Index:" << index << " Nelze otevrit HID zarizeni. Error:" << api_->LastError()
                          << "\n";
            continue;
        }
        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof attributes;
        if (api_->GetAttributes(device, &attributes) == FALSE) {
            api_->CloseHandle(device);
            continue;
        }
        HidInterfaceInfo info;
        info.path = Utf8FromWide(path);
        info.vendorId = attributes.VendorID;
        info.productId = attributes.ProductID;
        info.versionNumber = attributes.VersionNumber;
        wchar_t product[kProductStringBytes / sizeof(wchar_t)] = {};
        if (api_->GetProductString(device, product, kProductStringBytes) != FALSE) {
            info.productString = ToU16(std::wstring_view(product, wcsnlen(product, std::size(product))));
        }
        api_->CloseHandle(device);
        interfaces.push_back(std::move(info));
    }
    return interfaces;
}

HidOpenResult SetupApiHidEnumerator::Open(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    HANDLE device = api_->OpenDevice(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
    HidOpenResult result;
    if (device == INVALID_HANDLE_VALUE) {
        result.systemError = static_cast<int>(api_->LastError());
        result.error = OpenErrorOf(static_cast<DWORD>(result.systemError));
        return result;
    }
    // The gateway sends the 384 packets of a read without waiting for the tool: with the class
    // driver's default of 32 queued reports, a pause of the tool's reader longer than 32 ms loses
    // packets and the read fails. 512 is the most Windows allows; a refusal leaves the default.
    api_->SetNumInputBuffers(device, kInputBuffers);
    result.device = std::make_unique<OverlappedHidDevice>(device, api_);
    return result;
}

std::unique_ptr<HidEnumerator> MakeSetupApiHidEnumerator() {
    return std::make_unique<SetupApiHidEnumerator>(MakeSystemHidApi());
}

}  // namespace korvan
