#include "ops/password.h"

#include <algorithm>

namespace korvan {

namespace {

// Stores through a volatile pointer so that the wipe is not removed as a dead store.
void VolatileZero(void* data, std::size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        p[i] = 0;
    }
}

}  // namespace

std::size_t PasswordToBytes(std::u16string_view text, std::span<std::uint8_t, kPasswordFieldSize> out) {
    const std::size_t length = std::min(text.size(), kPasswordMaxLength);
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = static_cast<std::uint8_t>(text[i] & 0xFF);  // the low byte, no code-page conversion
    }
    out[length] = 0;
    return length;
}

void SetPasswordField(ReportLink& link, std::u16string_view text) {
    std::span<std::uint8_t, kPasswordFieldSize> field(link.Tx().data() + kPasswordFieldOffset,
                                                      kPasswordFieldSize);
    PasswordToBytes(text, field);
}

void WipePasswordField(ReportLink& link) {
    VolatileZero(link.Tx().data() + kPasswordFieldOffset, kPasswordFieldSize);
}

void WipeSecret(std::u16string& text) {
    VolatileZero(text.data(), text.size() * sizeof(char16_t));
    text.clear();
}

void WipeSecret(std::string& text) {
    VolatileZero(text.data(), text.size());
    text.clear();
}

void WipeSecret(std::span<std::uint8_t> bytes) {
    VolatileZero(bytes.data(), bytes.size());
}

NewPasswordCheck CheckNewPassword(std::u16string_view newPassword, std::u16string_view confirmation) {
    if (newPassword.empty()) {
        return NewPasswordCheck::kEmpty;
    }
    if (newPassword != confirmation) {
        return NewPasswordCheck::kMismatch;
    }
    return NewPasswordCheck::kAcceptable;
}

PasswordChangeOutcome ChangePassword(ReportLink& link, std::u16string_view oldPassword,
                                     std::u16string_view newPassword) {
    TxReport& tx = link.Tx();
    tx[1] = 0;
    tx[kCommandByte] = kPasswordCommand;
    // Payload bytes 0-20 carry the new password; bytes 21-40 keep what earlier requests left.
    PasswordToBytes(newPassword,
                    std::span<std::uint8_t, kPasswordFieldSize>(tx.data() + kPayloadOffset, kPasswordFieldSize));
    SetPasswordField(link, oldPassword);

    link.FlushInput();
    link.StartRequest();
    // The writer has its own copy now: the new password does not stay in the payload, where every
    // later request would carry it.
    VolatileZero(tx.data() + kPayloadOffset, kPasswordFieldSize);
    if (!link.WaitSent()) {
        link.CancelSend();
        return link.StopRequested() ? PasswordChangeOutcome::kStopped : PasswordChangeOutcome::kNotSent;
    }
    link.RequestReply();
    if (!link.WaitReply()) {
        link.ResetEvent(LinkEvent::kReceiveDone);
        return link.StopRequested() ? PasswordChangeOutcome::kStopped : PasswordChangeOutcome::kNoAnswer;
    }
    const LinkAnswer answer = link.Answer();
    if (answer.code == kPasswordStatusCode && answer.Payload(0) == kAnswerAccepted) {
        link.SetSessionAuthorized(true);
        SetPasswordField(link, newPassword);
        return PasswordChangeOutcome::kChanged;
    }
    link.SetSessionAuthorized(false);
    return PasswordChangeOutcome::kRejected;
}

}  // namespace korvan
