#pragma once

#include <cstdint>

namespace korvan {

// The user's language as a Windows language id. Windows asks the system; Linux derives it from the
// locale (see locale_language.h).
class SystemLanguageProvider {
  public:
    virtual ~SystemLanguageProvider() = default;
    virtual std::uint16_t LangId() const = 0;
};

}  // namespace korvan
