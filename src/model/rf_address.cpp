#include "model/rf_address.h"

#include <cstdio>

namespace korvan {

namespace {
constexpr std::uint32_t kRfAddressMask = 0xFFFFFF;
constexpr std::size_t kAddressDigits = 6;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

std::string FormatRfAddress(std::uint32_t address) {
    // A file or the gateway may hold bits above the 24 that make the address; showing them would
    // give more than six digits, and reading those back would store a different address.
    address &= kRfAddressMask;
    if (address == 0) {
        return {};
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(address));
    return buf;
}

std::string FormatRfAddressWithSuffix(std::uint32_t address, std::uint8_t suffix) {
    if ((address & kRfAddressMask) == 0) {
        return {};
    }
    return FormatRfAddress(address) + "/" + std::to_string(suffix);
}

std::uint32_t ParseRfAddress(std::string_view text, std::uint32_t current) {
    if (text.empty()) {
        return 0;
    }
    std::string_view s = text.substr(0, kAddressDigits);
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        // "0x" is a prefix only when a hex digit follows; otherwise the 0 is the number.
        if (i + 2 < s.size() && HexDigitValue(s[i + 2]) >= 0) {
            i += 2;
        }
    }
    if (i >= s.size() || HexDigitValue(s[i]) < 0) {
        return current;
    }
    std::uint32_t value = 0;
    for (; i < s.size() && HexDigitValue(s[i]) >= 0; ++i) {
        value = value * 16 + static_cast<std::uint32_t>(HexDigitValue(s[i]));
    }
    if (negative) {
        value = 0u - value;
    }
    return value & kRfAddressMask;
}

}  // namespace korvan
