#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvan {

// The value of one hexadecimal digit of either case; -1 for any other character.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The address's low 24 bits as "%06X", or empty text when they are 0 (no address entered). Bits
// above them are not part of the address and are not shown, so the text reads back to the address.
std::string FormatRfAddress(std::uint32_t address);
// "%06X/%d" for sensors that report an address suffix; empty text for address 0 (low 24 bits).
std::string FormatRfAddressWithSuffix(std::uint32_t address, std::uint8_t suffix);

// Reads an address typed on a page: only the first six characters count, read like scanf's "%X"
// (blanks skipped, an optional sign and "0x", hex digits of either case up to the first other
// character). An empty text gives 0; a text without a number keeps `current`. RF addresses have
// 24 bits, so the result is limited to them.
std::uint32_t ParseRfAddress(std::string_view text, std::uint32_t current);

}  // namespace korvan
