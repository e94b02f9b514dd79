// Whatever an installer types into a page's fields is read back into the image: RF addresses with
// the scanf "%X" rules, number fields bounded by their field's width, texts converted to the
// image's 8-bit characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "model/rf_address.h"
#include "ui/text_convert.h"

namespace {

void CheckRfAddress(std::string_view text, std::uint32_t current) {
    const std::uint32_t address = korvan::ParseRfAddress(text, current & 0xFFFFFF);
    FUZZ_CHECK(address <= 0xFFFFFF);
    if (text.empty()) {
        FUZZ_CHECK(address == 0);
    }
    // Only the first six characters count.
    FUZZ_CHECK(korvan::ParseRfAddress(text.substr(0, 6), current & 0xFFFFFF) == address);
    // What the page shows for an address reads back as the same address.
    FUZZ_CHECK(korvan::ParseRfAddress(korvan::FormatRfAddress(address), 0x123456) == address);
    const std::string withSuffix =
        korvan::FormatRfAddressWithSuffix(address, static_cast<std::uint8_t>(current >> 24));
    FUZZ_CHECK(korvan::ParseRfAddress(withSuffix, 0x123456) == address);
}

void CheckUnsignedField(std::u16string_view text, std::uint32_t limit) {
    const auto value = korvan::ParseUnsignedField(text, limit);
    if (!value) {
        return;
    }
    FUZZ_CHECK(*value <= limit);
    FUZZ_CHECK(korvan::ParseUnsignedField(korvan::FormatUnsigned(*value), limit) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    // The first four bytes pick the field's current value (RF address) or limit (number field).
    const std::uint32_t selector =
        static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
        static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    const std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);

    CheckRfAddress(bytes, selector);

    const std::u16string latin = korvan::Utf16FromLatin1(bytes);
    FUZZ_CHECK(korvan::Latin1FromUtf16(latin) == bytes);

    std::u16string typed;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        typed.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                              static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    }
    FUZZ_CHECK(korvan::Latin1FromUtf16(typed).size() == typed.size());
    CheckUnsignedField(typed, selector);
    CheckUnsignedField(latin, selector);
    return 0;
}
