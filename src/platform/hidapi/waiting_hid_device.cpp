#include "platform/hidapi/waiting_hid_device.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace korvan {

namespace {
constexpr std::size_t kInputBytes = kReportSize - 1;  // reports arrive without the report id
// Bounds a flush against a device that keeps sending.
constexpr int kFlushLimit = 4096;

// Overwrites a report that may hold a password (the stores are not dropped as dead).
void Wipe(Report& report) {
    volatile std::uint8_t* p = report.data();
    for (std::size_t i = 0; i < report.size(); ++i) {
        p[i] = 0;
    }
}
}  // namespace

struct WaitingHidDevice::State {
    explicit State(std::unique_ptr<RawHidHandle> raw) : handle(std::move(raw)) {}

    std::mutex mutex;             // never held during a wait or a write in the handle
    std::mutex input;             // one taker of ready reports at a time: the reader or a flush
    std::condition_variable changed;  // the output thread and a waiting Write: a report, a result, Close()
    std::unique_ptr<RawHidHandle> handle;
    bool closed = false;
    int users = 0;  // calls inside the handle, and the output thread while it runs

    // The output thread's work, guarded by mutex.
    bool outputStarted = false;
    bool outgoingReady = false;  // `outgoing` waits for the output thread
    Report outgoing{};
    std::uint64_t handed = 0;    // writes handed to the output thread
    std::uint64_t finished = 0;  // writes the system has given back
    int lastResult = 0;          // the handle's result of the last finished write

    // Takes a use of the handle; nullptr once closed.
    RawHidHandle* Enter() {
        std::lock_guard<std::mutex> lock(mutex);
        return EnterLocked();
    }
    RawHidHandle* EnterLocked() {
        if (closed || handle == nullptr) {
            return nullptr;
        }
        ++users;
        return handle.get();
    }
    // Gives it back; after Close() the last call to return releases the handle. True when closed.
    bool Leave() {
        std::lock_guard<std::mutex> lock(mutex);
        return LeaveLocked();
    }
    bool LeaveLocked() {
        --users;
        if (closed && users == 0 && handle != nullptr) {
            handle->Close();
            handle.reset();
        }
        return closed;
    }

    // The output thread: makes each handed write's system call until the device is closed. Holds a
    // use of the handle while it runs.
    static void Output(std::shared_ptr<State> self) {
        State& s = *self;
        std::unique_lock<std::mutex> lock(s.mutex);
        for (;;) {
            s.changed.wait(lock, [&] { return s.outgoingReady || s.closed; });
            if (s.closed) {
                // After Close() nothing moves: a report not yet handed to the system stays here.
                Wipe(s.outgoing);
                s.outgoingReady = false;
                break;
            }
            Report report = s.outgoing;
            Wipe(s.outgoing);
            s.outgoingReady = false;
            RawHidHandle* handle = s.handle.get();
            lock.unlock();
            const int result = handle->Write(report.data(), report.size());
            Wipe(report);
            lock.lock();
            s.lastResult = result;
            ++s.finished;
            s.changed.notify_all();
        }
        s.LeaveLocked();
    }
};

WaitingHidDevice::WaitingHidDevice(std::unique_ptr<RawHidHandle> handle)
    : state_(std::make_shared<State>(std::move(handle))) {}

WaitingHidDevice::~WaitingHidDevice() {
    Close();
}

HidTransfer WaitingHidDevice::Write(const Report& report) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.closed || s.handle == nullptr) {
        return HidTransfer::kClosed;
    }
    if (!s.outputStarted) {
        s.EnterLocked();  // the output thread's use of the handle
        try {
            std::thread(&State::Output, state_).detach();
        } catch (const std::system_error&) {
            s.LeaveLocked();
            return HidTransfer::kFailed;
        }
        s.outputStarted = true;
    }
    // One Write at a time, and none is left over from an earlier Write: an earlier Write returned
    // only once its report was written, or once the device was closed.
    s.outgoing = report;
    s.outgoingReady = true;
    const std::uint64_t ticket = ++s.handed;
    s.changed.notify_all();
    s.changed.wait(lock, [&] { return s.finished == ticket || s.closed; });
    if (s.finished != ticket) {
        // Closed while the write waited for the output thread or sat in the system.
        return HidTransfer::kClosed;
    }
    if (s.lastResult >= 0) {
        return HidTransfer::kCompleted;
    }
    if (s.closed) {
        return HidTransfer::kClosed;
    }
    return s.lastResult == RawHidHandle::kGoneResult ? HidTransfer::kGone : HidTransfer::kFailed;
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
        if (wait == RawHidHandle::Wait::kFailed || wait == RawHidHandle::Wait::kGone) {
            result = wait == RawHidHandle::Wait::kGone ? HidTransfer::kGone : HidTransfer::kFailed;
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
            result = read == RawHidHandle::kGoneResult ? HidTransfer::kGone : HidTransfer::kFailed;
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
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.closed) {
            return;
        }
        s.closed = true;
        if (s.handle != nullptr) {
            if (s.users == 0) {
                s.handle->Close();
                s.handle.reset();
            } else {
                s.handle->Wake();
            }
        }
    }
    // The output thread ends once idle, and a Write waiting for it returns.
    s.changed.notify_all();
}

}  // namespace korvan
