#include "platform/hidapi/polling_hid_device.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvan {

namespace {
constexpr std::size_t kInputBytes = kReportSize - 1;  // reports arrive without the report id
// Bounds a flush against a device that keeps sending.
constexpr int kFlushLimit = 4096;
}  // namespace

// The mutex is never held during a call on the handle, so Close() can always take it at once.
struct PollingHidDevice::State {
    explicit State(std::unique_ptr<RawHidHandle> raw) : handle(std::move(raw)) {}

    enum class WriteStep { kIdle, kRequested, kDone };

    std::mutex mutex;
    std::condition_variable changed;
    std::unique_ptr<RawHidHandle> handle;
    std::atomic<bool> closed{false};  // set under the mutex; read without it between flush reads
    bool busy = false;                // a call is inside the handle
    int urgentWaiting = 0;            // writes and flushes waiting: they go before the next read slice
    WriteStep writeStep = WriteStep::kIdle;
    Report pending{};
    HidTransfer writeResult = HidTransfer::kFailed;

    // Waits until the handle is free (or the device closed) and takes it. False when closed.
    bool Acquire(std::unique_lock<std::mutex>& lock, bool urgent) {
        if (urgent) {
            ++urgentWaiting;
            changed.wait(lock, [&] { return !busy || closed; });
            --urgentWaiting;
        } else {
            // A write or flush waiting for the handle goes first; otherwise the reader, which takes
            // the handle again right after each slice, could keep it from them.
            changed.wait(lock, [&] { return (!busy && urgentWaiting == 0) || closed; });
        }
        if (closed) {
            return false;
        }
        busy = true;
        return true;
    }

    // Gives the handle back; after Close() the last call that used it releases it.
    void Release() {
        busy = false;
        if (closed && handle != nullptr) {
            handle->Close();
            handle.reset();
        }
        changed.notify_all();
    }
};

PollingHidDevice::PollingHidDevice(std::unique_ptr<RawHidHandle> handle, std::chrono::milliseconds readSlice)
    : readSlice_(std::max(readSlice, std::chrono::milliseconds(1))),
      state_(std::make_shared<State>(std::move(handle))) {
    std::thread(WriteLoop, state_).detach();
}

PollingHidDevice::~PollingHidDevice() {
    Close();
}

void PollingHidDevice::WriteLoop(const std::shared_ptr<State>& state) {
    State& s = *state;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&] { return s.writeStep == State::WriteStep::kRequested || s.closed; });
        if (s.closed) {
            if (s.writeStep == State::WriteStep::kRequested) {
                s.writeStep = State::WriteStep::kIdle;  // closed before it started: nothing is written
                s.Release();
            }
            return;
        }
        const Report report = s.pending;
        RawHidHandle* handle = s.handle.get();
        lock.unlock();
        const int written = handle->Write(report.data(), report.size());
        lock.lock();
        s.writeResult = written < 0 ? HidTransfer::kFailed : HidTransfer::kCompleted;
        s.writeStep = State::WriteStep::kDone;
        s.Release();
    }
}

HidTransfer PollingHidDevice::Write(const Report& report) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.Acquire(lock, true)) {
        return HidTransfer::kClosed;
    }
    s.pending = report;
    s.writeStep = State::WriteStep::kRequested;
    s.changed.notify_all();
    s.changed.wait(lock, [&] { return s.writeStep == State::WriteStep::kDone || s.closed; });
    if (s.writeStep != State::WriteStep::kDone) {
        return HidTransfer::kClosed;  // the write thread gives the handle back when the system does
    }
    s.writeStep = State::WriteStep::kIdle;
    return s.writeResult;
}

HidTransfer PollingHidDevice::Read(Report& report) {
    State& s = *state_;
    std::array<std::uint8_t, kInputBytes> data{};
    const int slice = static_cast<int>(readSlice_.count());
    for (;;) {
        std::unique_lock<std::mutex> lock(s.mutex);
        if (!s.Acquire(lock, false)) {
            return HidTransfer::kClosed;
        }
        RawHidHandle* handle = s.handle.get();
        lock.unlock();
        const int read = handle->ReadTimeout(data.data(), data.size(), slice);
        lock.lock();
        s.Release();
        if (s.closed) {
            return HidTransfer::kClosed;
        }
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
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.Acquire(lock, true)) {
        return;
    }
    RawHidHandle* handle = s.handle.get();
    lock.unlock();
    std::array<std::uint8_t, kInputBytes> data{};
    for (int i = 0; !s.closed && i < kFlushLimit; ++i) {
        if (handle->ReadTimeout(data.data(), data.size(), 0) <= 0) {
            break;
        }
    }
    lock.lock();
    s.Release();
}

void PollingHidDevice::Close() {
    State& s = *state_;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.closed) {
            return;
        }
        s.closed = true;
        if (!s.busy && s.handle != nullptr) {
            s.handle->Close();
            s.handle.reset();
        }
    }
    s.changed.notify_all();
}

}  // namespace korvan
