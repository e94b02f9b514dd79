#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "text/system_language.h"

namespace korvan {

// The Windows language id of a POSIX locale name such as "cs_CZ.UTF-8": Czech, Slovak, Polish,
// Romanian, Russian, Hungarian and Spanish by their language code, English (0x0409) for every
// other locale, "C", "POSIX" and an empty name.
std::uint16_t LangIdFromLocale(std::string_view locale);

// Looks up an environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The language id of the locale that governs messages: LC_ALL, LC_MESSAGES, LANG in that order, the
// first that is set and not empty.
std::uint16_t LangIdFromEnvironment(const EnvironmentLookup& lookup);

// The system language on Linux and other POSIX systems: the locale of the process environment.
class LocaleLanguageProvider : public SystemLanguageProvider {
  public:
    std::uint16_t LangId() const override;
};

}  // namespace korvan
