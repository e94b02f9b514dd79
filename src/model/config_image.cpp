/*
 * Bounds-checks packet access to the configuration image, copies whole images in, and aborts with
 * a message when an index contract is broken.
 */
#include "model/config_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace korvan {

void ContractViolation(const char* what) {
    std::fprintf(stderr, "korvan: contract violated: %s\n", what);
    // The message goes to stderr before the abort, so the broken contract is named.
    std::abort();
}

std::span<const std::uint8_t, kPacketSize> ConfigImage::Packet(std::size_t n) const {
    if (n >= kPacketCount) {
        ContractViolation("packet index out of range");
    }
    // Packet 5, for example, covers image bytes 160 to 191.
    return std::span<const std::uint8_t, kPacketSize>(bytes_.data() + n * kPacketSize, kPacketSize);
}

void ConfigImage::SetPacket(std::size_t n, std::span<const std::uint8_t, kPacketSize> bytes) {
    if (n >= kPacketCount) {
        ContractViolation("packet index out of range");
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(n * kPacketSize));
}

void ConfigImage::Replace(std::span<const std::uint8_t, kImageSize> bytes) {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

}  // namespace korvan
