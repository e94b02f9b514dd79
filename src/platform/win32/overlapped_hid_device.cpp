/*
 * Wraps an overlapped HID handle so that reads and writes can wait without limit yet still end on
 * Close(). Each public call brackets its use of the handle with Enter() and Leave(), which count
 * active calls under mutex_. Close() sets closed_, signals the manual-reset closing_ event that
 * every pending wait also watches, then waits on idle_ until the count is zero before closing the
 * handle. The writer and the reader each have their own event and buffer, so a write and a read
 * can be pending together.
 */
#include "platform/win32/overlapped_hid_device.h"

#include <algorithm>

namespace korvan {

OverlappedHidDevice::OverlappedHidDevice(HANDLE handle, std::shared_ptr<Win32HidApi> api)
    : handle_(handle),
      api_(std::move(api)),
      closing_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      writeEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      readEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

// Close() first, so no transfer is still waiting on the events closed below.
OverlappedHidDevice::~OverlappedHidDevice() {
    Close();
    CloseHandle(readEvent_);
    CloseHandle(writeEvent_);
    CloseHandle(closing_);
}

bool OverlappedHidDevice::Enter() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once closed, every call returns at once without reaching the handle.
    if (closed_) {
        return false;
    }
    ++active_;
    return true;
}

void OverlappedHidDevice::Leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Wakes Close(), which waits for the count to reach zero.
    if (--active_ == 0) {
        idle_.notify_all();
    }
}

HidTransfer OverlappedHidDevice::Transfer(bool write, std::uint8_t* buffer, DWORD size, HANDLE event,
                                          DWORD* transferred) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    // Manual-reset, so it is cleared here or an earlier completion would end this wait at once.
    ResetEvent(event);
    const BOOL started = write ? WriteFile(handle_, buffer, size, nullptr, &overlapped)
                               : ReadFile(handle_, buffer, size, nullptr, &overlapped);
    if (started == FALSE && GetLastError() != ERROR_IO_PENDING) {
        return HidTransfer::kFailed;
    }
    const HANDLE waits[2] = {event, closing_};
    // When both events are set, the wait reports the lower index, so a finished transfer wins over
    // closing.
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        // Closed while the transfer was pending: withdraw it and wait until the system lets go of
        // the buffer and the OVERLAPPED record, which live on this stack.
        CancelIoEx(handle_, &overlapped);
        GetOverlappedResult(handle_, &overlapped, transferred, TRUE);
        return HidTransfer::kClosed;
    }
    // FALSE as the last argument: the event has already fired, so this call does not wait.
    if (GetOverlappedResult(handle_, &overlapped, transferred, FALSE) == FALSE) {
        return HidTransfer::kFailed;
    }
    return HidTransfer::kCompleted;
}

HidTransfer OverlappedHidDevice::Write(const Report& report) {
    if (!Enter()) {
        return HidTransfer::kClosed;
    }
    writeBuffer_ = report;
    writeBuffer_[0] = 0;  // the gateway's reports are unnumbered: report id 0
    DWORD written = 0;
    HidTransfer result =
        Transfer(true, writeBuffer_.data(), static_cast<DWORD>(writeBuffer_.size()), writeEvent_, &written);
    // A partial write counts as a failure.
    if (result == HidTransfer::kCompleted && written != writeBuffer_.size()) {
        result = HidTransfer::kFailed;
    }
    Leave();
    return result;
}

HidTransfer OverlappedHidDevice::Read(Report& report) {
    if (!Enter()) {
        return HidTransfer::kClosed;
    }
    readBuffer_.fill(0);
    DWORD read = 0;
    const HidTransfer result =
        Transfer(false, readBuffer_.data(), static_cast<DWORD>(readBuffer_.size()), readEvent_, &read);
    if (result == HidTransfer::kCompleted) {
        // A short report leaves the rest of the buffer zero rather than stale.
        report.fill(0);
        // A 9-byte read leaves bytes 9 and up at zero.
        std::copy_n(readBuffer_.begin(), std::min<std::size_t>(read, report.size()), report.begin());
        report[0] = 0;
    }
    Leave();
    return result;
}

void OverlappedHidDevice::FlushInput() {
    if (!Enter()) {
        return;
    }
    // Counted like a transfer, so Close() cannot close the handle during the flush.
    api_->FlushQueue(handle_);
    Leave();
}

void OverlappedHidDevice::Close() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_) {
        return;
    }
    closed_ = true;
    SetEvent(closing_);
    // The wait releases the mutex, so Leave() can take it while the woken transfers cancel and
    // return.
    idle_.wait(lock, [this] { return active_ == 0; });
    api_->CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

}  // namespace korvan
