// The device commands' modal dialogs.

#include "ui/templates/device_templates.h"

#include <array>

namespace korvan {
namespace {

using C = ControlClass;

constexpr std::uint32_t kModalDialog =
    kDialogCaption | kDialogSysMenu | kDialogModalFrame | kDialogCentered | kDialogVisible;
// Password edits mask what is typed and scroll when the text is longer than the box.
constexpr std::uint32_t kPasswordEdit = kPassword | kAutoScroll | kTabStop;

// ---- Password entry: one masked edit, OK (the default button) and Cancel.
constexpr std::array<ControlTemplate, 3> kPasswordEntryControls = {{
    {kPasswordEditId, C::Edit, u"", {23, 22, 140, 14}, kPasswordEdit},
    {1, C::DefPushButton, u"OK", {34, 60, 50, 14}, kTabStop},
    {2, C::PushButton, u"Cancel", {102, 60, 50, 14}, kTabStop},
}};

constexpr DialogTemplate kPasswordEntry{kPasswordEntryDialogId, u"Entering the password", {0, 0, 186, 95},
                                        u"Ms Shell Dlg", 8, kModalDialog, kPasswordEntryControls};

// ---- Password change: old, new and confirmation, each under its label; Cancel is the default.
constexpr std::array<ControlTemplate, 8> kPasswordChangeControls = {{
    {kOldPasswordLabelId, C::Static, u"Old password:", {20, 10, 139, 9}},
    {kOldPasswordEditId, C::Edit, u"", {20, 20, 139, 14}, kPasswordEdit},
    {kNewPasswordLabelId, C::Static, u"New password:", {20, 42, 139, 9}},
    {kNewPasswordEditId, C::Edit, u"", {20, 52, 139, 14}, kPasswordEdit},
    {kConfirmPasswordLabelId, C::Static, u"Confirm:", {20, 74, 139, 9}},
    {kConfirmPasswordEditId, C::Edit, u"", {20, 84, 139, 14}, kPasswordEdit},
    {1, C::PushButton, u"OK", {30, 114, 50, 14}, kTabStop},
    {2, C::DefPushButton, u"Cancel", {99, 114, 50, 14}, kTabStop},
}};

constexpr DialogTemplate kPasswordChange{kPasswordChangeDialogId, u"Password change", {0, 0, 179, 142},
                                         u"Ms Shell Dlg", 8, kModalDialog, kPasswordChangeControls};

}  // namespace

const DialogTemplate& PasswordEntryTemplate() {
    return kPasswordEntry;
}
const DialogTemplate& PasswordChangeTemplate() {
    return kPasswordChange;
}

std::span<const DialogTemplate* const> DeviceDialogTemplates() {
    static const std::array<const DialogTemplate*, 2> all = {&kPasswordEntry, &kPasswordChange};
    return all;
}

}  // namespace korvan
