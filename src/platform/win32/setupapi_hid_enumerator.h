#pragma once

// The Windows HID enumerator: every present HID interface from SetupAPI with its attributes and
// product string, and opening one by its device path for overlapped reading and writing.

#include <iosfwd>
#include <memory>

#include "link/hid_device.h"
#include "platform/win32/win32_hid_api.h"

namespace korvan {

class SetupApiHidEnumerator final : public HidEnumerator {
  public:
    // `diagnostics` receives a line for each interface that has to be passed over (nullptr: std::cerr).
    explicit SetupApiHidEnumerator(std::shared_ptr<Win32HidApi> api, std::ostream* diagnostics = nullptr);

    // Every interface the system lists, however many there are; the device path buffer is sized to
    // what the system asks for. An interface whose path, attributes cannot be read is left out.
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override;
    HidOpenResult Open(const std::string& path) override;

  private:
    std::shared_ptr<Win32HidApi> api_;
    std::ostream* diagnostics_;
};

std::unique_ptr<HidEnumerator> MakeSetupApiHidEnumerator();

}  // namespace korvan
