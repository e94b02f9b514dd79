#pragma once

// The gateway's HID interface as a file opened for overlapped I/O. Each transfer waits for its own
// completion event or for Close(), so a read that no report answers ends when the link closes the
// device. The Win32 HID stack takes and gives the report-ID byte as the first byte of the buffer,
// which is byte 0 of the link's 65-byte reports, so reports pass through unchanged.

#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "link/hid_device.h"
#include "platform/win32/win32_hid_api.h"

namespace korvan {

class OverlappedHidDevice final : public HidDevice {
  public:
    // Takes ownership of `handle` (opened with FILE_FLAG_OVERLAPPED). `api` serves the input flush.
    OverlappedHidDevice(HANDLE handle, std::shared_ptr<Win32HidApi> api);
    ~OverlappedHidDevice() override;  // Close()
    OverlappedHidDevice(const OverlappedHidDevice&) = delete;
    OverlappedHidDevice& operator=(const OverlappedHidDevice&) = delete;

    HidTransfer Write(const Report& report) override;
    HidTransfer Read(Report& report) override;
    void FlushInput() override;
    void Close() override;

  private:
    // Counts a call that uses the handle, so Close() releases it only after the call has ended.
    bool Enter();
    void Leave();
    // One overlapped transfer of `size` bytes; `event` is the direction's own completion event.
    HidTransfer Transfer(bool write, std::uint8_t* buffer, DWORD size, HANDLE event, DWORD* transferred);

    HANDLE handle_;
    std::shared_ptr<Win32HidApi> api_;
    HANDLE closing_;     // manual-reset: set by Close(), wakes every waiting transfer
    HANDLE writeEvent_;  // completion of the writer's transfers
    HANDLE readEvent_;   // completion of the reader's transfers
    Report writeBuffer_{};
    Report readBuffer_{};

    std::mutex mutex_;
    std::condition_variable idle_;
    bool closed_ = false;  // guarded by mutex_
    int active_ = 0;       // guarded by mutex_
};

}  // namespace korvan
