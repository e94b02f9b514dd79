#include "platform/hidapi/waiting_hid_device.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace korvan {

namespace {
constexpr std::size_t kInputBytes = kReportSize - 1;  // reports arrive without the report id
// Bounds a flush against a device that keeps sending.
constexpr int kFlushLimit = 4096;
}  // namespace

struct WaitingHidDevice::State {
    explicit State(std::unique_ptr<RawHidHandle> raw) : handle(std::move(raw)) {}

    std::mutex mutex;             // never held during a wait or a write in the handle
    std::mutex input;             // one taker of ready reports at a time: the reader or a flush
    std::unique_ptr<RawHidHandle> handle;
    bool closed = false;
    int users = 0;  // calls inside the handle

    // Takes a use of the handle; nullptr once closed.
    RawHidHandle* Enter() {
        std::lock_guard<std::mutex> lock(mutex);
        if (closed || handle == nullptr) {
            return nullptr;
        }
        ++users;
        return handle.get();
    }
    // Gives it back; after Close() the last call to return releases the handle. True when closed.
    bool Leave() {
        std::lock_guard<std::mutex> lock(mutex);
        --users;
        if (closed && users == 0 && handle != nullptr) {
            handle->Close();
            handle.reset();
        }
        return closed;
    }
};

WaitingHidDevice::WaitingHidDevice(std::unique_ptr<RawHidHandle> handle)
    : state_(std::make_shared<State>(std::move(handle))) {}

WaitingHidDevice::~WaitingHidDevice() {
    Close();
}

HidTransfer WaitingHidDevice::Write(const Report& report) {
    RawHidHandle* handle = state_->Enter();
    if (handle == nullptr) {
        return HidTransfer::kClosed;
    }
    const int written = handle->Write(report.data(), report.size());
    const bool closed = state_->Leave();
    if (written >= 0) {
        return HidTransfer::kCompleted;
    }
    return closed ? HidTransfer::kClosed : HidTransfer::kFailed;
}

HidTransfer WaitingHidDevice::Read(Report& report) {
    RawHidHandle* handle = state_->Enter();
    if (handle == nullptr) {
        return HidTransfer::kClosed;
    }
    std::array<std::uint8_t, kInputBytes> data{};
    HidTransfer result = HidTransfer::kFailed;
    for (;;) {
        const RawHidHandle::Wait wait = handle->WaitForInput();
        if (wait == RawHidHandle::Wait::kWoken) {
            result = HidTransfer::kClosed;
            break;
        }
        if (wait == RawHidHandle::Wait::kFailed) {
            result = HidTransfer::kFailed;
            break;
        }
        int read = 0;
        {
            // A flush may have taken the report meanwhile: then ReadReady finds none and the read
            // goes back to waiting.
            std::lock_guard<std::mutex> lock(state_->input);
            read = handle->ReadReady(data.data(), data.size());
        }
        if (read < 0) {
            result = HidTransfer::kFailed;
            break;
        }
        if (read > 0) {
            report.fill(0);
            std::copy_n(data.begin(), std::min<std::size_t>(static_cast<std::size_t>(read), kInputBytes),
                        report.begin() + 1);
            result = HidTransfer::kCompleted;
            break;
        }
    }
    const bool closed = state_->Leave();
    // A report or failure that ends a read together with Close() is not delivered: after Close()
    // nothing moves.
    return closed ? HidTransfer::kClosed : result;
}

void WaitingHidDevice::FlushInput() {
    RawHidHandle* handle = state_->Enter();
    if (handle == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(state_->input);
        std::array<std::uint8_t, kInputBytes> data{};
        for (int i = 0; i < kFlushLimit; ++i) {
            if (handle->ReadReady(data.data(), data.size()) <= 0) {
                break;
            }
        }
    }
    state_->Leave();
}

void WaitingHidDevice::Close() {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.closed) {
        return;
    }
    s.closed = true;
    if (s.handle == nullptr) {
        return;
    }
    if (s.users == 0) {
        s.handle->Close();
        s.handle.reset();
    } else {
        s.handle->Wake();
    }
}

}  // namespace korvan
