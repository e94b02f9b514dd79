#pragma once

// The Linux HID back end on hidapi (hidraw).

#include <memory>

#include "link/hid_device.h"

namespace korvan {

// Lists hidraw interfaces with vendor, product, release number and product string, and opens one
// by path. Opening reports kAccessDenied when the node exists but this user may not open it.
std::unique_ptr<HidEnumerator> MakeHidapiEnumerator();

// What a failed open means, from the system's error number (errno).
HidOpenError ClassifyOpenFailure(int systemError);

}  // namespace korvan
