#pragma once

// The user's language on Windows, for choosing the language of the catalogue when the setting
// file names none.

#include <cstdint>

#include "text/catalogue.h"

namespace korvan {

class WindowsLanguageProvider final : public SystemLanguageProvider {
  public:
    std::uint16_t LangId() const override;  // GetUserDefaultLangID()
};

}  // namespace korvan
