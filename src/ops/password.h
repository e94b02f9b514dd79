#pragma once

// The gateway's password: its 8-bit form in the password field of every output report, and the
// password change conversation (command 5).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/report_link.h"

namespace korvan {

// A gateway's password has at most kPasswordMaxLength characters. The window and the command line
// refuse a longer one: cut to its beginning, it could open a gateway whose password is only that
// beginning.

// The 21-byte 8-bit form of a password: the low byte of each UTF-16 character of its first 20
// characters, then a zero byte. Returns the number of bytes written before the zero.
std::size_t PasswordToBytes(std::u16string_view text, std::span<std::uint8_t, kPasswordFieldSize> out);

// Writes the 8-bit form of `text` into the password field (output report bytes 44-64). The bytes
// after the zero keep what a longer, earlier password left there; the gateway reads up to the zero.
void SetPasswordField(ReportLink& link, std::u16string_view text);
// Clears the whole password field: the password must not outlive the session it was given for.
void WipePasswordField(ReportLink& link);

// Overwrites a password held in memory before it is released (the compiler may not drop these
// stores as dead).
void WipeSecret(std::u16string& text);
void WipeSecret(std::string& text);
void WipeSecret(std::span<std::uint8_t> bytes);

enum class NewPasswordCheck {
    kAcceptable,
    kEmpty,     // a password cannot be removed
    kMismatch,  // the confirmation differs (exact comparison)
};
NewPasswordCheck CheckNewPassword(std::u16string_view newPassword, std::u16string_view confirmation);

enum class PasswordChangeOutcome {
    kChanged,   // the gateway answered code 5 / 0xFE; the session is unlocked with the new password
    kNotSent,   // the request was not taken within the time-out
    kNoAnswer,  // no answer within the time-out
    kRejected,  // any other answer: the old password was wrong; the session is locked
    kStopped,   // RequestStop() ended a wait
};

// Command 5 on the open gateway: the new password in payload bytes 0-20, the old one in the
// password field. Flushes the input queue first. On kChanged the password field holds the new
// password and SessionAuthorized is set; on kRejected SessionAuthorized is cleared and the field
// holds the old password; otherwise SessionAuthorized is unchanged.
PasswordChangeOutcome ChangePassword(ReportLink& link, std::u16string_view oldPassword,
                                     std::u16string_view newPassword);

}  // namespace korvan
