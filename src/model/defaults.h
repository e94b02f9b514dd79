#pragma once

#include <string_view>

#include "model/config_image.h"

namespace korvan {

// The gateway's model designation: the default gateway name, the same in every language.
inline constexpr std::string_view kModelDesignation = "KORVAN-X5";

// The image of a new configuration: all zero except the gateway name, the zones' NC masks and
// the numbered default names of relays, inputs, RF outputs, RF inputs and Tavrel actions.
void ResetToDefaults(ConfigImage& image);

}  // namespace korvan
