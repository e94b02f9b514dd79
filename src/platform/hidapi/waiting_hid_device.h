#pragma once

// A HidDevice over a handle that can wait for input without a time-out and be woken from another
// thread (a hidraw node polled together with an event descriptor). A pending read sleeps in the
// system until a report arrives, the device fails or Close() wakes it: an idle tool with the
// gateway open does not wake the processor. Writes run on the caller's thread (the link's writer);
// no thread is started per device. The handle is released once the last call using it has
// returned. Kept free of system headers so it can be tested with a fake handle.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "link/hid_device.h"

namespace korvan {

class RawHidHandle {
  public:
    enum class Wait { kReport, kWoken, kFailed };

    virtual ~RawHidHandle() = default;
    // Sleeps until an input report is ready to be read, Wake() has been called (now or before), or
    // the device has failed or gone.
    virtual Wait WaitForInput() = 0;
    // Reads one input report without a report id into data if one is ready, without waiting.
    // Returns the number of bytes read, 0 when none is ready, or -1 on failure.
    virtual int ReadReady(std::uint8_t* data, std::size_t length) = 0;
    // Writes data, whose first byte is the report id. Returns the bytes written or -1 on failure.
    virtual int Write(const std::uint8_t* data, std::size_t length) = 0;
    // Ends every present and later WaitForInput at once. Safe from any thread, during other calls.
    virtual void Wake() = 0;
    // Releases the system handle. Called once, never while another call is in progress.
    virtual void Close() = 0;
};

class WaitingHidDevice final : public HidDevice {
  public:
    explicit WaitingHidDevice(std::unique_ptr<RawHidHandle> handle);
    ~WaitingHidDevice() override;  // Close()

    HidTransfer Write(const Report& report) override;
    HidTransfer Read(Report& report) override;
    void FlushInput() override;
    // Returns at once. A read waiting for input ends with kClosed; a write already handed to the
    // system returns when the system gives it back, and the last call to return releases the handle.
    void Close() override;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace korvan
