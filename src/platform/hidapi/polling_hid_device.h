#pragma once

// A HidDevice over a handle that can only read with a time-out (hidapi's hid_read_timeout) and
// whose writes block in the system (hid_write). The read waits in short slices so that Close() ends
// it; the writes run on a thread of the device's own, so that Close() wakes a caller whose write is
// stuck in the system. Calls on the handle never overlap, since the handle is not safe for
// concurrent use, and the handle is released once the last call using it has returned. Kept free of
// hidapi.h so it can be tested with a fake handle.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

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
    // Returns at once, whatever call is in the handle; that call releases the handle when it returns.
    void Close() override;

  private:
    struct State;
    static void WriteLoop(const std::shared_ptr<State>& state);

    const std::chrono::milliseconds readSlice_;
    // Shared with the write thread, which outlives the device while a write is stuck in the system.
    std::shared_ptr<State> state_;
};

}  // namespace korvan
