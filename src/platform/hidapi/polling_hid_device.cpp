#include "platform/hidapi/polling_hid_device.h"

#include <algorithm>
#include <array>

namespace korvan {

namespace {
constexpr std::size_t kInputBytes = kReportSize - 1;  // reports arrive without the report id
// Bounds a flush against a device that keeps sending.
constexpr int kFlushLimit = 4096;
}  // namespace

PollingHidDevice::PollingHidDevice(std::unique_ptr<RawHidHandle> handle, std::chrono::milliseconds readSlice)
    : readSlice_(std::max(readSlice, std::chrono::milliseconds(1))), handle_(std::move(handle)) {}

PollingHidDevice::~PollingHidDevice() {
    Close();
}

std::unique_lock<std::mutex> PollingHidDevice::AcquireUrgent() {
    ++urgentWaiting_;
    std::unique_lock<std::mutex> lock(mutex_);
    --urgentWaiting_;
    return lock;
}

std::unique_lock<std::mutex> PollingHidDevice::AcquireForRead() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A write, flush or close waiting for the handle goes first; otherwise the reader, which takes
    // the handle again right after each slice, could keep it from them.
    released_.wait(lock, [this] { return urgentWaiting_.load() == 0 || closed_; });
    return lock;
}

HidTransfer PollingHidDevice::Write(const Report& report) {
    HidTransfer result = HidTransfer::kClosed;
    {
        std::unique_lock<std::mutex> lock = AcquireUrgent();
        if (!closed_) {
            result = handle_->Write(report.data(), report.size()) < 0 ? HidTransfer::kFailed
                                                                      : HidTransfer::kCompleted;
        }
    }
    released_.notify_all();
    return result;
}

HidTransfer PollingHidDevice::Read(Report& report) {
    std::array<std::uint8_t, kInputBytes> data{};
    const int slice = static_cast<int>(readSlice_.count());
    for (;;) {
        std::unique_lock<std::mutex> lock = AcquireForRead();
        if (closed_) {
            return HidTransfer::kClosed;
        }
        const int read = handle_->ReadTimeout(data.data(), data.size(), slice);
        if (read < 0) {
            return HidTransfer::kFailed;
        }
        if (read > 0) {
            report.fill(0);
            std::copy_n(data.begin(), std::min<std::size_t>(static_cast<std::size_t>(read), kInputBytes),
                        report.begin() + 1);
            return HidTransfer::kCompleted;
        }
    }
}

void PollingHidDevice::FlushInput() {
    {
        std::unique_lock<std::mutex> lock = AcquireUrgent();
        std::array<std::uint8_t, kInputBytes> data{};
        for (int i = 0; !closed_ && i < kFlushLimit; ++i) {
            if (handle_->ReadTimeout(data.data(), data.size(), 0) <= 0) {
                break;
            }
        }
    }
    released_.notify_all();
}

void PollingHidDevice::Close() {
    {
        std::unique_lock<std::mutex> lock = AcquireUrgent();
        if (closed_) {
            return;
        }
        closed_ = true;
        handle_->Close();
        handle_.reset();
    }
    released_.notify_all();
}

}  // namespace korvan
