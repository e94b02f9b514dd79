#pragma once

// A HidDevice over a handle that can wait for input without a time-out and be woken from another
// thread (a hidraw node polled together with an event descriptor). A pending read sleeps in the
// system until a report arrives, the device fails or Close() wakes it: an idle tool with the
// gateway open does not wake the processor.
//
// A write cannot be woken that way: hidraw always reports a node writable, and a write that the
// device does not take stays in the system (on USB until the kernel's time-out of 5 s; for ever on
// a device that never takes it), whatever is closed meanwhile. So the device's own output thread,
// started with the first write, makes the system call, and Write waits for it as a read waits for
// input: Close() ends that wait at once. A write stuck in the system then holds only the output
// thread, which is not joined (it ends by itself once the system gives the write back), and never
// the caller's thread, which the tool joins before it ends. The handle is released once the last
// call using it, the output thread included, has returned. Kept free of system headers so it can
// be tested with a fake handle.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "link/hid_device.h"

namespace korvan {

class RawHidHandle {
  public:
    enum class Wait { kReport, kWoken, kFailed, kGone };
    // What ReadReady and Write return on failure: -1 for any failure, kGoneResult when the device
    // is gone (unplugged).
    static constexpr int kFailedResult = -1;
    static constexpr int kGoneResult = -2;

    virtual ~RawHidHandle() = default;
    // Sleeps until an input report is ready to be read, Wake() has been called (now or before), or
    // the device has failed (kFailed) or gone (kGone).
    virtual Wait WaitForInput() = 0;
    // Reads one input report without a report id into data if one is ready, without waiting.
    // Returns the number of bytes read, 0 when none is ready, or kFailedResult / kGoneResult.
    virtual int ReadReady(std::uint8_t* data, std::size_t length) = 0;
    // Writes data, whose first byte is the report id. Returns the bytes written, or kFailedResult /
    // kGoneResult. May block for as long as the system holds the write; Wake() does not end it.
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
    // Returns at once. A read waiting for input and a write waiting for the output thread end with
    // kClosed; a write already handed to the system stays there until the system gives it back, and
    // the last call to return (the output thread's) releases the handle.
    void Close() override;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace korvan
