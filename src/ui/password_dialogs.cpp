#include "ui/password_dialogs.h"

#include <string>

#include "ops/password.h"
#include "text/catalogue.h"
#include "ui/dialog_host.h"
#include "ui/service_dialogs.h"
#include "ui/templates/device_templates.h"

namespace korvan {

namespace {

// The edits take more than a password may hold, so that a longer text (typed, or pasted, which a
// limit of 20 would cut silently) stays whole and is refused on OK rather than cut to its beginning.
constexpr int kPasswordEditLimit = 256;

bool TooLong(const std::u16string& text) {
    return text.size() > kPasswordMaxLength;
}

}  // namespace

// ---- Password entry

bool PasswordEntryDialog::OnInit(DialogHost& host) {
    host_ = &host;
    host.SetTitle(CatalogueText(TITLE_PASSWORD_ENTRY));
    host.SetItemText(kIdOk, CatalogueText(BTN_PASSWORD_OK));
    host.SetItemText(kIdCancel, CatalogueText(BTN_PASSWORD_CANCEL));
    host.SetTextLimit(kPasswordEditId, kPasswordEditLimit);
    host.SetFocus(kPasswordEditId);
    return false;
}

bool PasswordEntryDialog::OnCommand(int controlId, int /*notifyCode*/) {
    if (controlId == kIdOk) {
        // The edit is emptied at once, so the password lives only in the copy wiped here.
        std::u16string password = host_->ItemText(kPasswordEditId);
        if (TooLong(password)) {
            WipeSecret(password);
            ShowServiceMessage(services_, host_, MSG_PASSWORD_TOO_LONG, MessageIcon::Error);
            return true;
        }
        host_->SetItemText(kPasswordEditId, u"");
        password_.assign(password);
        WipeSecret(password);
        host_->EndDialog(kIdOk);
        return true;
    }
    if (controlId == kIdCancel) {
        host_->SetItemText(kPasswordEditId, u"");
        host_->EndDialog(kIdCancel);
        return true;
    }
    return false;
}

bool PasswordEntryDialog::OnClose() {
    // The close box declines as Cancel does.
    host_->SetItemText(kPasswordEditId, u"");
    host_->EndDialog(kIdCancel);
    return true;
}

// ---- Password change

bool PasswordChangeDialog::OnInit(DialogHost& host) {
    host_ = &host;
    host.SetTitle(CatalogueText(TITLE_PASSWORD_CHANGE));
    host.SetItemText(kIdOk, CatalogueText(BTN_PWCHANGE_OK));
    host.SetItemText(kIdCancel, CatalogueText(BTN_PWCHANGE_CANCEL));
    host.SetItemText(kOldPasswordLabelId, CatalogueText(LBL_OLD_PASSWORD));
    host.SetItemText(kNewPasswordLabelId, CatalogueText(LBL_NEW_PASSWORD));
    host.SetItemText(kConfirmPasswordLabelId, CatalogueText(LBL_CONFIRM_PASSWORD));
    for (int edit : {kOldPasswordEditId, kNewPasswordEditId, kConfirmPasswordEditId}) {
        host.SetTextLimit(edit, kPasswordEditLimit);
    }
    return true;
}

bool PasswordChangeDialog::OnCommand(int controlId, int /*notifyCode*/) {
    if (controlId == kIdOk) {
        ChangeOnGateway();
        return true;
    }
    if (controlId == kIdCancel) {
        for (int edit : {kOldPasswordEditId, kNewPasswordEditId, kConfirmPasswordEditId}) {
            host_->SetItemText(edit, u"");
        }
        host_->EndDialog(kIdCancel);
        return true;
    }
    return false;
}

bool PasswordChangeDialog::OnClose() {
    return OnCommand(kIdCancel, kBnClicked);
}

void PasswordChangeDialog::ChangeOnGateway() {
    // The edits keep what was typed while the dialog stays open after a refused entry.
    std::u16string oldPassword = host_->ItemText(kOldPasswordEditId);
    std::u16string confirmation = host_->ItemText(kConfirmPasswordEditId);
    std::u16string newPassword = host_->ItemText(kNewPasswordEditId);
    auto wipe = [&] {
        WipeSecret(oldPassword);
        WipeSecret(confirmation);
        WipeSecret(newPassword);
    };
    if (TooLong(oldPassword) || TooLong(newPassword) || TooLong(confirmation)) {
        wipe();
        ShowServiceMessage(services_, host_, MSG_PASSWORD_TOO_LONG, MessageIcon::Error);
        return;
    }
    const PasswordCommandResult result = change_(*host_, oldPassword, newPassword, confirmation);
    wipe();
    // An empty or mismatched new password keeps the dialog open with what was typed.
    if (result.check != NewPasswordCheck::kAcceptable) {
        ShowServiceMessage(services_, host_, PasswordChangeMessage(result.check, result.outcome));
        return;
    }
    for (int edit : {kOldPasswordEditId, kNewPasswordEditId, kConfirmPasswordEditId}) {
        host_->SetItemText(edit, u"");
    }
    ShowServiceMessage(services_, host_, PasswordChangeMessage(result.check, result.outcome));
    host_->EndDialog(kIdOk);
}

}  // namespace korvan
