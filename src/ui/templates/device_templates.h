#pragma once

// The modal dialogs of the device commands: ids of their resources and controls, and their tables.

#include <span>

#include "ui/templates/template_types.h"

namespace korvan {

// ---- Password entry (119) and password change (117)
inline constexpr int kPasswordEntryDialogId = 119;
inline constexpr int kPasswordChangeDialogId = 117;
inline constexpr int kPasswordEditId = 1001;         // entry: the password
inline constexpr int kOldPasswordEditId = 1001;      // change: the old password
inline constexpr int kNewPasswordEditId = 1002;      // change: the new password
inline constexpr int kConfirmPasswordEditId = 1003;  // change: the new password again
inline constexpr int kNewPasswordLabelId = 1000;
inline constexpr int kOldPasswordLabelId = 1004;
inline constexpr int kConfirmPasswordLabelId = 1006;

const DialogTemplate& PasswordEntryTemplate();
const DialogTemplate& PasswordChangeTemplate();

// Every device dialog's table, for the index of all dialogs.
std::span<const DialogTemplate* const> DeviceDialogTemplates();

}  // namespace korvan
