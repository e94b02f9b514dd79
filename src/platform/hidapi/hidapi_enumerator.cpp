#include "platform/hidapi/hidapi_enumerator.h"

#include <hidapi.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <mutex>

#include "platform/hidapi/polling_hid_device.h"

namespace korvan {

namespace {

class HidapiHandle final : public RawHidHandle {
  public:
    explicit HidapiHandle(hid_device* device) : device_(device) {}
    ~HidapiHandle() override { Close(); }

    int ReadTimeout(std::uint8_t* data, std::size_t length, int milliseconds) override {
        return hid_read_timeout(device_, data, length, milliseconds);
    }
    int Write(const std::uint8_t* data, std::size_t length) override {
        return hid_write(device_, data, length);
    }
    void Close() override {
        if (device_ != nullptr) {
            hid_close(device_);
            device_ = nullptr;
        }
    }

  private:
    hid_device* device_;
};

std::u16string ToUtf16(const wchar_t* text) {
    std::u16string result;
    for (; *text != L'\0'; ++text) {
        auto code = static_cast<std::uint32_t>(*text);
        if constexpr (sizeof(wchar_t) == 2) {
            result.push_back(static_cast<char16_t>(code));
        } else if (code >= 0x10000 && code <= 0x10FFFF) {
            code -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            result.push_back(u'\uFFFD');
        } else {
            result.push_back(static_cast<char16_t>(code));
        }
    }
    return result;
}

bool InitHidapi() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = hid_init() == 0; });
    return ready;
}

class HidapiEnumerator final : public HidEnumerator {
  public:
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override {
        if (!InitHidapi()) {
            return std::nullopt;
        }
        std::vector<HidInterfaceInfo> list;
        hid_device_info* devices = hid_enumerate(0, 0);
        for (const hid_device_info* d = devices; d != nullptr; d = d->next) {
            if (d->path == nullptr) {
                continue;
            }
            HidInterfaceInfo info;
            info.path = d->path;
            info.vendorId = d->vendor_id;
            info.productId = d->product_id;
            info.versionNumber = d->release_number;
            if (d->product_string != nullptr) {
                info.productString = ToUtf16(d->product_string);
            }
            list.push_back(std::move(info));
        }
        hid_free_enumeration(devices);
        return list;
    }

    HidOpenResult Open(const std::string& path) override {
        HidOpenResult result;
        if (!InitHidapi()) {
            result.error = HidOpenError::kFailed;
            return result;
        }
        errno = 0;
        hid_device* device = hid_open_path(path.c_str());
        int error = errno;
        if (device == nullptr) {
            // hidapi may overwrite errno while it records its message; ask the system again.
            if (error == 0 && ::access(path.c_str(), R_OK | W_OK) != 0) {
                error = errno;
            }
            result.systemError = error;
            result.error = ClassifyOpenFailure(error);
            return result;
        }
        result.device = std::make_unique<PollingHidDevice>(std::make_unique<HidapiHandle>(device));
        return result;
    }
};

}  // namespace

HidOpenError ClassifyOpenFailure(int systemError) {
    switch (systemError) {
        case EACCES:
        case EPERM:
            return HidOpenError::kAccessDenied;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return HidOpenError::kNotFound;
        default:
            return HidOpenError::kFailed;
    }
}

std::unique_ptr<HidEnumerator> MakeHidapiEnumerator() {
    return std::make_unique<HidapiEnumerator>();
}

}  // namespace korvan
