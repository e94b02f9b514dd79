#pragma once

// The texts of the firmware upgrade command (menu "Upgrade firmware"); the command itself is
// DeviceController::UpgradeFirmware.

#include <cstdint>
#include <optional>
#include <string>

#include "ops/firmware.h"

namespace korvan {

// The message for a firmware file that cannot be uploaded, or nothing for one that was read: "Failed
// to read firmware file", followed on a line of its own by the reason where the file is readable but
// unusable (a header without an image, an image of more than 255 blocks).
std::optional<std::u16string> FirmwareFileMessage(FirmwareFileOutcome outcome);

// "%s, chyba: %d" with "Firmware upgrade failed" and the number (the word after the comma is part of
// the format and stays as it is in every language).
std::u16string FirmwareFailureText(std::int32_t number);

}  // namespace korvan
