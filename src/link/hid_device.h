#pragma once

// The transport contract between the device link and a HID back end (hidapi on Linux, SetupAPI
// and overlapped I/O on Windows, the gateway simulator everywhere).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvan {

// Every report, in both directions, is 65 bytes: byte 0 is the report id (always 0, the gateway's
// reports are unnumbered) followed by the 64 bytes the gateway sends or receives. Back ends whose
// system calls use other framing add or strip the id byte so this numbering holds everywhere above.
inline constexpr std::size_t kReportSize = 65;
using Report = std::array<std::uint8_t, kReportSize>;

// How one transfer ended.
enum class HidTransfer {
    kCompleted,  // the report was written or a report was read
    kClosed,     // Close() ended the transfer (or the device was already closed); nothing was read, and
                 // a write may or may not reach the device
    kFailed,     // the system refused the transfer or it failed (an I/O error)
    kGone,       // the device is gone (unplugged); nothing moved, and no later transfer completes
};

// One open HID interface of the gateway.
//
// Thread contract: Write, Read, FlushInput and Close may be called from different threads at the
// same time (the link's writer, its reader and the operation's thread). At most one Write and one
// Read are in progress at any moment.
class HidDevice {
  public:
    virtual ~HidDevice() = default;

    // Writes one report (byte 0 is the report id 0). Blocks until the device has taken it, until
    // the transfer fails, or until Close(). A write that Close() ends returns kClosed at once, even
    // where the system cannot take back a report it is still handing to the device (then the
    // report may yet reach it).
    virtual HidTransfer Write(const Report& report) = 0;

    // Reads the next input report into `report` (byte 0 set to 0). Blocks until a report arrives,
    // the transfer fails, or Close() is called.
    virtual HidTransfer Read(Report& report) = 0;

    // Discards the input reports already queued for this handle. A Read in progress keeps waiting.
    virtual void FlushInput() = 0;

    // Releases the handle and wakes a blocked Read or Write, which then returns kClosed. Every
    // later call returns kClosed. Idempotent. A transfer the system does not give back (a write
    // stuck in the device) must not hold up Close() or the Write it ends: the threads that call
    // them are joined when the tool ends.
    virtual void Close() = 0;
};

// One present HID interface as the system describes it. Interfaces whose attributes cannot be read
// are left out of the list by the enumerator.
struct HidInterfaceInfo {
    std::string path;  // opaque system path, UTF-8 on every platform
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;              // the device release number
    std::optional<std::u16string> productString;  // nullopt when it cannot be read
};

enum class HidOpenError {
    kNone,
    kAccessDenied,  // present, but this user may not open it (on Linux: the udev rule is missing)
    kNotFound,      // gone since it was listed
    kFailed,        // any other failure
};

struct HidOpenResult {
    std::unique_ptr<HidDevice> device;  // set when error == kNone
    HidOpenError error = HidOpenError::kNone;
    int systemError = 0;  // the system's error number, for diagnostics only
};

class HidEnumerator {
  public:
    virtual ~HidEnumerator() = default;

    // Lists the present HID interfaces in the system's order, or nullopt when the list cannot be
    // obtained at all. An empty list means no HID interface is present.
    virtual std::optional<std::vector<HidInterfaceInfo>> Enumerate() = 0;

    // Opens an interface by its path for reading and writing.
    virtual HidOpenResult Open(const std::string& path) = 0;
};

}  // namespace korvan
