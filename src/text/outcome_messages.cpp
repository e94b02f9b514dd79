/*
 * Maps the outcomes of device reads, writes, password changes and firmware file loads to a
 * catalogue message and its kind. The two firmware texts are built by joining catalogue texts. A
 * stopped read or write gives no message, and every firmware file failure starts with the same
 * heading.
 */
#include "text/outcome_messages.h"

#include "text/catalogue.h"

namespace korvan {

std::optional<OutcomeMessage> ReadOutcomeMessage(ReadOutcome outcome) {
    switch (outcome) {
        case ReadOutcome::kRead:
            return OutcomeMessage{MSG_DEVICE_READ_DONE, MessageKind::kInformation};
        // Not sent and no answer share a message; only a wrong answer gets MSG_DEVICE_READ_FAILED.
        case ReadOutcome::kNotSent:
        case ReadOutcome::kNoAnswer:
            return OutcomeMessage{MSG_DEVICE_READ_FAILED_2, MessageKind::kError};
        case ReadOutcome::kWrongPassword:
            return OutcomeMessage{MSG_WRONG_PASSWORD, MessageKind::kError};
        case ReadOutcome::kWrongAnswer:
            return OutcomeMessage{MSG_DEVICE_READ_FAILED, MessageKind::kError};
        case ReadOutcome::kStopped:
            break;
    }
    return std::nullopt;
}

std::optional<OutcomeMessage> WriteOutcomeMessage(WriteOutcome outcome) {
    switch (outcome) {
        case WriteOutcome::kWritten:
            return OutcomeMessage{MSG_DEVICE_WRITE_DONE, MessageKind::kInformation};
        case WriteOutcome::kWrongPassword:
            return OutcomeMessage{MSG_WRONG_PASSWORD, MessageKind::kError};
        case WriteOutcome::kNotSent:
        case WriteOutcome::kNoAnswer:
        case WriteOutcome::kBadAcknowledgement:
            return OutcomeMessage{MSG_DEVICE_WRITE_FAILED, MessageKind::kError};
        case WriteOutcome::kStopped:
            break;
    }
    return std::nullopt;
}

OutcomeMessage PasswordChangeMessage(NewPasswordCheck check, PasswordChangeOutcome outcome) {
    // The check of the new password decides before the gateway's answer is looked at, so an empty
    // or mismatched entry is reported whatever `outcome` holds.
    switch (check) {
        case NewPasswordCheck::kEmpty:
            return {MSG_WRONG_PASSWORD, MessageKind::kError};
        case NewPasswordCheck::kMismatch:
            return {MSG_PASSWORD_MISMATCH, MessageKind::kError};
        case NewPasswordCheck::kAcceptable:
            break;
    }
    switch (outcome) {
        case PasswordChangeOutcome::kChanged:
            return {MSG_PASSWORD_CHANGED, MessageKind::kInformation};
        case PasswordChangeOutcome::kRejected:
            return {MSG_WRONG_PASSWORD, MessageKind::kError};
        case PasswordChangeOutcome::kNotSent:
        case PasswordChangeOutcome::kNoAnswer:
        case PasswordChangeOutcome::kStopped:
            break;
    }
    // Reached for every communication failure and for a stop. Unlike a read or write, a stopped
    // password change still shows a message.
    return {MSG_COMM_FAILED, MessageKind::kError};
}

std::optional<std::u16string> FirmwareFileMessage(FirmwareFileOutcome outcome) {
    // Fetched before the switch so that each failure can return it, either alone or with a reason
    // on a second line.
    std::u16string text = CatalogueText(MSG_FW_FILE_READ_FAILED);
    switch (outcome) {
        case FirmwareFileOutcome::kRead:
            return std::nullopt;
        case FirmwareFileOutcome::kEmptyImage:
            return text + u"\n" + CatalogueText(MSG_FW_FILE_NO_IMAGE);
        case FirmwareFileOutcome::kTooLarge:
            return text + u"\n" + CatalogueText(MSG_FW_FILE_TOO_LARGE);
        case FirmwareFileOutcome::kCannotOpen:
        case FirmwareFileOutcome::kTooShort:
        case FirmwareFileOutcome::kReadFailed:
        case FirmwareFileOutcome::kOutOfMemory:
            break;
    }
    // Failures without a reason of their own give the heading alone.
    return text;
}

std::u16string FirmwareFailureText(std::int32_t number) {
    std::u16string text = CatalogueText(MSG_FW_UPGRADE_FAILED);
    // The separator is a fixed literal rather than a catalogue text, so it reads the same in every
    // language.
    text += u", chyba: ";
    // std::to_string writes ASCII digits and a leading minus, which are widened unit by unit. For
    // example, -12 gives "<message>, chyba: -12".
    const std::string digits = std::to_string(number);
    text.append(digits.begin(), digits.end());
    return text;
}

}  // namespace korvan
