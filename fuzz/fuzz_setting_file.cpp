// The language setting file may hold anything: the tool reads its first bytes as UTF-16 and looks
// for the language keys in a fixed order, anywhere in the text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "text/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto language = korvan::LanguageFromSettingText(bytes);

    // A key that is found appears at an even offset of the text.
    if (language) {
        const std::vector<std::uint8_t> key = korvan::SettingFileBytes(*language);
        bool found = false;
        for (std::size_t at = 0; !found && at + key.size() <= size; at += 2) {
            found = std::equal(key.begin(), key.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        }
        FUZZ_CHECK(found);
    }

    // The file the language dialog writes, with the same text after it, names that language
    // whenever the text names none, or names the same one.
    for (std::size_t i = 0; i < korvan::kLanguageCount; ++i) {
        const auto chosen = static_cast<korvan::Language>(i);
        std::vector<std::uint8_t> file = korvan::SettingFileBytes(chosen);
        const auto alone = korvan::LanguageFromSettingText(file);
        FUZZ_CHECK(alone == chosen);
        if (!language || *language == chosen) {
            file.insert(file.end(), bytes.begin(), bytes.end());
            FUZZ_CHECK(korvan::LanguageFromSettingText(file) == chosen);
        }
    }
    return 0;
}
