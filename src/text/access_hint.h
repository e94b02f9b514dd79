#pragma once

// Which hint follows "access denied" when the gateway is present but may not be opened: where the
// Debian package puts the udev rule, the rule is there and grants the gateway to the user at the
// local seat only, so the hint speaks of remote sessions; without it, it says where to install it.

#include <filesystem>

#include "text/catalogue_ids.h"

namespace korvan {

inline constexpr const char* kPackagedUdevRule = "/usr/lib/udev/rules.d/70-korvan.rules";

TextId AccessDeniedMessage(const std::filesystem::path& packagedRule = kPackagedUdevRule);

}  // namespace korvan
