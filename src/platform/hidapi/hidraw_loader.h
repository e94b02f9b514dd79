#pragma once

// Loads the hidraw back end module (korvan-hidraw.so) when the tool needs real USB.

#include <memory>
#include <string>

#include "link/hid_device.h"

namespace korvan {

// The name of the factory the module exports: HidEnumerator* (), the caller owns the result.
inline constexpr const char* kHidrawFactoryName = "korvan_make_hidraw_enumerator";
// The module's file name; it lies next to the executable in the build tree and in
// <prefix>/lib/korvan next to <prefix>/bin when installed.
inline constexpr const char* kHidrawModuleName = "korvan-hidraw.so";

struct HidrawBackEnd {
    // Never null: when the module cannot be loaded, an enumerator that cannot list anything.
    std::unique_ptr<HidEnumerator> enumerator;
    // Empty when the module was loaded; otherwise why it was not, for the user.
    std::string error;
};

// Loads the module from the folders of `executablePath` (see kHidrawModuleName); the module stays
// loaded for the rest of the process.
HidrawBackEnd LoadHidrawBackEnd(const std::string& executablePath);

}  // namespace korvan
