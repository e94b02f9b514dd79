/*
 * Finds the gateway among the enumerated HID interfaces and opens it. FindGateway checks each
 * interface with MatchesGateway and tries to open every match until one opens. ReopenGateway
 * closes the link's device, runs that search, and only on success passes the new device, its
 * version and its path to the link.
 */
#include "link/discovery.h"

#include <iostream>
#include <utility>

#include "link/report_link.h"

namespace korvan {

bool MatchesGateway(const HidInterfaceInfo& info, std::uint16_t vendorId, std::uint16_t productId) {
    // Version 1 and versions 256 and above (264, for example) match; 0 and 2-255 don't.
    return info.vendorId == vendorId && info.productString.has_value() && info.productId == productId &&
           (info.versionNumber == 1 || info.versionNumber >= 256);
}

FoundGateway FindGateway(HidEnumerator& enumerator, std::uint16_t vendorId, std::uint16_t productId,
                         std::string_view label, std::uint16_t& versionOut, DiscoveryStreams streams) {
    std::ostream& out = streams.out != nullptr ? *streams.out : std::cout;
    std::ostream& err = streams.err != nullptr ? *streams.err : std::cerr;

    FoundGateway found;
    const std::optional<std::vector<HidInterfaceInfo>> interfaces = enumerator.Enumerate();
    if (!interfaces) {
        err << "Nelze ziskat PnP node" << std::endl;
        return found;
    }
    // Every interface is examined, however many there are; the first match that opens wins.
    for (std::size_t index = 0; index < interfaces->size(); ++index) {
        const HidInterfaceInfo& info = (*interfaces)[index];
        if (!MatchesGateway(info, vendorId, productId)) {
            continue;
        }
        HidOpenResult opened = enumerator.Open(info.path);
        if (!opened.device) {
            err << "Index:" << index << " Nelze otevrit HID zarizeni. Error:" << opened.systemError << "\n";
            if (opened.error == HidOpenError::kAccessDenied) {
                // The flag stays set when a later match fails for another reason, and is cleared
                // only on success.
                found.accessDenied = true;
            }
            continue;
        }
        out << "FIND MY DEVICE " << label << std::endl;
        versionOut = info.versionNumber;
        found.device = std::move(opened.device);
        found.path = info.path;
        found.accessDenied = false;
        return found;
    }
    return found;
}

ReopenResult ReopenGateway(ReportLink& link, HidEnumerator& enumerator, DiscoveryStreams streams) {
    link.CloseDevice();
    // Starting from the link's version, a failed search leaves it unchanged.
    std::uint16_t version = link.DeviceVersion();
    FoundGateway found =
        FindGateway(enumerator, kGatewayVendorId, kGatewayProductId, kGatewayLabel, version, streams);
    ReopenResult result;
    result.accessDenied = found.accessDenied;
    if (found) {
        link.SetDeviceVersion(version);
        link.SetDevice(std::move(found.device));
        // This compares with the previous path before SetGatewayPath replaces it.
        result.otherGateway = !link.GatewayPath().empty() && found.path != link.GatewayPath();
        link.SetGatewayPath(std::move(found.path));
        result.found = true;
    }
    return result;
}

}  // namespace korvan
