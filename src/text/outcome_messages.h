#pragma once

// The window's words for how a device command ended: the catalogue message and whether it tells of
// a success, a warning or a failure. The command line words its outcomes on its own terms (a line
// with the details and an exit status), from the same catalogue.

#include <cstdint>
#include <optional>
#include <string>

#include "ops/configuration_transfer.h"
#include "ops/firmware.h"
#include "ops/password.h"
#include "text/catalogue_ids.h"

namespace korvan {

enum class MessageKind { kInformation, kWarning, kError };

struct OutcomeMessage {
    TextId text;
    MessageKind kind;
};

// Nothing for a read or write the user stopped.
std::optional<OutcomeMessage> ReadOutcomeMessage(ReadOutcome outcome);
std::optional<OutcomeMessage> WriteOutcomeMessage(WriteOutcome outcome);

// The new password's check first (an empty one ends the session: the user must give the password
// again), then the gateway's answer.
OutcomeMessage PasswordChangeMessage(NewPasswordCheck check, PasswordChangeOutcome outcome);

// The message for a firmware file that cannot be uploaded, or nothing for one that was read: "Failed
// to read firmware file", followed on a line of its own by the reason where the file is readable but
// unusable (a header without an image, an image of more than 255 blocks).
std::optional<std::u16string> FirmwareFileMessage(FirmwareFileOutcome outcome);

// "%s, chyba: %d" with "Firmware upgrade failed" and the number (the word after the comma is part of
// the format and stays as it is in every language).
std::u16string FirmwareFailureText(std::int32_t number);

}  // namespace korvan
