#pragma once

// Finding and opening the gateway among the present HID interfaces.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "link/hid_device.h"

namespace korvan {

class ReportLink;

inline constexpr std::uint16_t kGatewayVendorId = 0x1FC9;
inline constexpr std::uint16_t kGatewayProductId = 0xFF01;
// Written after "FIND MY DEVICE " when the gateway is found.
inline constexpr std::string_view kGatewayLabel = "USB QUELLIN ";
// The only version number with which configuration transfer works.
inline constexpr std::uint16_t kCompatibleDeviceVersion = 264;

// Where discovery writes its diagnostic lines (standard output and standard error by default).
struct DiscoveryStreams {
    std::ostream* out = nullptr;  // nullptr: std::cout
    std::ostream* err = nullptr;  // nullptr: std::cerr
};

struct FoundGateway {
    std::unique_ptr<HidDevice> device;  // the open gateway, or null when none was found
    std::string path;                   // the gateway's path as the enumerator lists it
    // A matching interface was present but could not be opened for lack of permission.
    bool accessDenied = false;

    explicit operator bool() const { return device != nullptr; }
};

// The matching rule, in its order: vendor id, product string readable, product id, and a version
// number of exactly 1 or of 256 and above.
bool MatchesGateway(const HidInterfaceInfo& info, std::uint16_t vendorId, std::uint16_t productId);

// Examines every present interface in the enumerator's order and opens the first that matches and
// can be opened. On success writes "FIND MY DEVICE <label>" to the output stream and stores the
// version number in versionOut; otherwise leaves versionOut alone.
FoundGateway FindGateway(HidEnumerator& enumerator, std::uint16_t vendorId, std::uint16_t productId,
                         std::string_view label, std::uint16_t& versionOut, DiscoveryStreams streams = {});

struct ReopenResult {
    bool found = false;
    bool accessDenied = false;  // see FoundGateway
    // The gateway found is not the one the link opened last (false when the link has opened none).
    bool otherGateway = false;
};

// First step of every device command: closes the link's device, looks for the gateway, and hands
// the link the freshly opened device and its path. DeviceVersion changes only when a gateway is
// found; SessionAuthorized is never touched here.
ReopenResult ReopenGateway(ReportLink& link, HidEnumerator& enumerator, DiscoveryStreams streams = {});

}  // namespace korvan
