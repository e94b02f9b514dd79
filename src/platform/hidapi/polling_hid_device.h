#pragma once

// A HidDevice over a handle that can only read with a time-out (hidapi's hid_read_timeout): the
// read waits in short slices so that Close() ends it, and every call on the handle is serialised,
// since the handle is not safe for concurrent use. Kept free of hidapi.h so it can be tested with a
// fake handle.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "link/hid_device.h"

namespace korvan {

class RawHidHandle {
  public:
    virtual ~RawHidHandle() = default;
    // Reads one input report without a report id into data. Returns the number of bytes read, 0 when
    // nothing arrived within `milliseconds`, or -1 on failure.
    virtual int ReadTimeout(std::uint8_t* data, std::size_t length, int milliseconds) = 0;
    // Writes data, whose first byte is the report id. Returns the bytes written or -1 on failure.
    virtual int Write(const std::uint8_t* data, std::size_t length) = 0;
    // Releases the system handle. Called once, never while another call is in progress.
    virtual void Close() = 0;
};

class PollingHidDevice final : public HidDevice {
  public:
    explicit PollingHidDevice(std::unique_ptr<RawHidHandle> handle,
                              std::chrono::milliseconds readSlice = std::chrono::milliseconds(2));
    ~PollingHidDevice() override;  // Close()

    HidTransfer Write(const Report& report) override;
    HidTransfer Read(Report& report) override;
    void FlushInput() override;
    void Close() override;

  private:
    // Takes the handle for one call; a waiting writer, flush or close goes before the next read slice.
    std::unique_lock<std::mutex> AcquireForRead();
    std::unique_lock<std::mutex> AcquireUrgent();

    const std::chrono::milliseconds readSlice_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::atomic<int> urgentWaiting_{0};     // writers, flushes and closes waiting for the handle
    bool closed_ = false;                   // guarded by mutex_
    std::unique_ptr<RawHidHandle> handle_;  // guarded by mutex_
};

}  // namespace korvan
