#pragma once

// Conversions between the texts of the image (8-bit) and of the windows (UTF-16), and the number
// fields of the pages.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvan {

// Each byte becomes the character of the same code (Latin-1), so every byte survives a round trip.
std::u16string Utf16FromLatin1(std::string_view text);
// The reverse; a character above U+00FF becomes '?'.
std::string Latin1FromUtf16(std::u16string_view text);

// An unsigned decimal number as a number field holds it: blanks before and after are allowed, and
// nothing else besides the digits. A value above `limit` reads as `limit`. Nothing when the text is
// empty or not a number.
std::optional<std::uint32_t> ParseUnsignedField(std::u16string_view text, std::uint32_t limit);

std::u16string FormatUnsigned(std::uint32_t value);

}  // namespace korvan
