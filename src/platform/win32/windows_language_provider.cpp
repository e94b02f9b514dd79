/*
 * Reports the user's default Windows language identifier to the catalogue.
 */
#include "platform/win32/windows_language_provider.h"

#include <windows.h>

namespace korvan {

std::uint16_t WindowsLanguageProvider::LangId() const {
    return GetUserDefaultLangID();
}

}  // namespace korvan
