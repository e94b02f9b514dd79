#include "platform/hidapi/hidapi_enumerator.h"

#include <fcntl.h>
#include <hidapi.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <mutex>

#include "platform/hidapi/waiting_hid_device.h"

namespace korvan {

namespace {

// A hidraw node opened for reading and writing, with an event descriptor that wakes a wait for
// input. hidapi lists the nodes; the transfers use the node itself, because a read through hidapi
// can only wait with a time-out, so ending it on Close() meant waking up every few milliseconds.
class HidrawNodeHandle final : public RawHidHandle {
  public:
    HidrawNodeHandle(int node, int wake) : node_(node), wake_(wake) {}
    ~HidrawNodeHandle() override { Close(); }

    Wait WaitForInput() override {
        for (;;) {
            pollfd fds[2] = {{node_, POLLIN, 0}, {wake_, POLLIN, 0}};
            const int ready = ::poll(fds, 2, -1);
            if (ready < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return Wait::kFailed;
            }
            if ((fds[1].revents & POLLIN) != 0) {
                return Wait::kWoken;
            }
            // The kernel reports an unplugged device with a hang-up.
            if ((fds[0].revents & POLLHUP) != 0) {
                return Wait::kGone;
            }
            if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0) {
                return Wait::kFailed;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                return Wait::kReport;
            }
        }
    }

    int ReadReady(std::uint8_t* data, std::size_t length) override {
        pollfd fd = {node_, POLLIN, 0};
        const int ready = ::poll(&fd, 1, 0);
        if (ready < 0) {
            return errno == EINTR ? 0 : kFailedResult;
        }
        if ((fd.revents & POLLHUP) != 0) {
            return kGoneResult;
        }
        if ((fd.revents & (POLLERR | POLLNVAL)) != 0) {
            return kFailedResult;
        }
        if ((fd.revents & POLLIN) == 0) {
            return 0;
        }
        const ssize_t n = ::read(node_, data, length);
        if (n < 0) {
            return errno == EAGAIN || errno == EINTR ? 0 : Failure(errno);
        }
        return static_cast<int>(n);
    }

    int Write(const std::uint8_t* data, std::size_t length) override {
        for (;;) {
            const ssize_t n = ::write(node_, data, length);
            if (n >= 0 || errno != EINTR) {
                return n < 0 ? Failure(errno) : static_cast<int>(n);
            }
        }
    }

    void Wake() override {
        const std::uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
    }

    void Close() override {
        if (node_ >= 0) {
            ::close(node_);
            ::close(wake_);
            node_ = wake_ = -1;
        }
    }

  private:
    // A failed read or write: ENODEV is hidraw's word for a node whose device is gone; ESHUTDOWN
    // ends a transfer the USB core was carrying when the device went.
    static int Failure(int error) {
        return error == ENODEV || error == ESHUTDOWN || error == ENXIO ? kGoneResult : kFailedResult;
    }

    int node_;
    int wake_;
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

// hidapi keeps one error string for the whole process: its enumeration runs for one caller at a
// time, whichever thread (the window, a page's search, the diagnostics window) asks.
std::mutex& EnumerationMutex() {
    static std::mutex mutex;
    return mutex;
}

class HidapiEnumerator final : public HidEnumerator {
  public:
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override {
        std::lock_guard<std::mutex> lock(EnumerationMutex());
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
        const int node = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (node < 0) {
            result.systemError = errno;
            result.error = ClassifyOpenFailure(result.systemError);
            return result;
        }
        // As hidapi checks: a hidraw node answers the size of its report descriptor.
        int descriptorSize = 0;
        if (::ioctl(node, HIDIOCGRDESCSIZE, &descriptorSize) < 0) {
            result.systemError = errno;
            ::close(node);
            result.error = HidOpenError::kFailed;
            return result;
        }
        const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) {
            result.systemError = errno;
            ::close(node);
            result.error = HidOpenError::kFailed;
            return result;
        }
        result.device = std::make_unique<WaitingHidDevice>(std::make_unique<HidrawNodeHandle>(node, wake));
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
