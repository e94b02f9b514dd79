/*
 * Converts text one-for-one between the 8-bit image and the UTF-16 windows, and reads and writes
 * the unsigned decimal number fields. The functions keep no state.
 */
#include "ui/text_convert.h"

namespace korvan {

std::u16string Utf16FromLatin1(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        // Casting through unsigned char keeps bytes 0x80 to 0xFF as U+0080 to U+00FF instead of
        // sign-extending them.
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string Latin1FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        out.push_back(c <= 0xFF ? static_cast<char>(static_cast<unsigned char>(c)) : '?');
    }
    return out;
}

std::optional<std::uint32_t> ParseUnsignedField(std::u16string_view text, std::uint32_t limit) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Only the space character is trimmed; a tab counts as a non-digit.
    while (begin < end && text[begin] == u' ') {
        ++begin;
    }
    while (end > begin && text[end - 1] == u' ') {
        --end;
    }
    if (begin == end) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
        // Clamping keeps value at or below limit, so value * 10 + 9 always fits in 64 bits. For
        // example, with limit 255, "300" reads 30 and then 300 becomes 255.
        if (value > limit) {
            value = limit;  // keep reading: a later non-digit still makes the text unreadable
        }
    }
    return static_cast<std::uint32_t>(value);
}

std::u16string FormatUnsigned(std::uint32_t value) {
    std::u16string out;
    do {
        // Digits are prepended from the least significant one up: 105 gives "5", then "05", then
        // "105". The do-while makes 0 come out as "0".
        out.insert(out.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return out;
}

}  // namespace korvan
