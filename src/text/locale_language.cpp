/*
 * Maps a POSIX locale name to a Windows language id by its two-letter language code. The locale
 * name comes from the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
 * LocaleLanguageProvider feeds the process environment into that lookup through std::getenv. An
 * unknown code, or an environment with none of the three set, gives English (United States).
 */
#include "text/locale_language.h"

#include <array>
#include <cstdlib>

namespace korvan {
namespace {

constexpr std::uint16_t kEnglishUs = 0x0409;

struct LocaleLanguage {
    std::string_view code;
    std::uint16_t langId;
};

constexpr std::array<LocaleLanguage, 7> kLocaleLanguages = {{
    {"cs", 0x0405},
    {"sk", 0x041B},
    {"pl", 0x0415},
    {"ro", 0x0418},
    {"ru", 0x0419},
    {"hu", 0x040E},
    {"es", 0x0C0A},
}};

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::uint16_t LangIdFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]; some systems write a hyphen before the territory.
    const std::size_t end = locale.find_first_of("_-.@");
    // With no separator, find_first_of gives npos and substr keeps the whole name, so
    // "ru_RU.UTF-8" gives "ru" and "C" stays "C".
    const std::string_view code = locale.substr(0, end);
    for (const LocaleLanguage& entry : kLocaleLanguages) {
        // The size test comes first, so names shorter than two characters (empty, "C") are never
        // indexed past their end. The match ignores case, so "PL_pl" gives 0x0415.
        if (code.size() == entry.code.size() && Lower(code[0]) == entry.code[0] &&
            Lower(code[1]) == entry.code[1]) {
            return entry.langId;
        }
    }
    return kEnglishUs;
}

std::uint16_t LangIdFromEnvironment(const EnvironmentLookup& lookup) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // An empty lookup function counts as no variable being set.
        const char* value = lookup ? lookup(name) : nullptr;
        if (value != nullptr && *value != '\0') {
            return LangIdFromLocale(value);
        }
    }
    return kEnglishUs;
}

std::uint16_t LocaleLanguageProvider::LangId() const {
    return LangIdFromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace korvan
