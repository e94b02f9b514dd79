#include "text/access_hint.h"

#include <system_error>

namespace korvan {

TextId AccessDeniedMessage(const std::filesystem::path& packagedRule) {
    std::error_code error;  // an unreadable folder reads as "not installed"
    return std::filesystem::exists(packagedRule, error) ? MSG_HID_ACCESS_DENIED_RULE_INSTALLED
                                                        : MSG_HID_ACCESS_DENIED;
}

}  // namespace korvan
