#pragma once

// The password entry dialog (119), which the password gate runs, and the password change dialog
// (117) of the menu.

#include <functional>
#include <string>
#include <string_view>

#include "commands/device_runner.h"
#include "ui/dialog_procedure.h"
#include "ui/ui_services.h"

namespace korvan {

class DialogHost;

// OK hands the typed password to `password` (the password gate puts it into the output report);
// nothing is sent: the gateway's answer to the next protected request decides whether it was
// right. A password longer than a gateway's (typed or pasted) is refused with a message and the
// dialog stays open: cut to its beginning, it could open a gateway whose password is only that
// beginning.
class PasswordEntryDialog : public DialogProcedure {
  public:
    PasswordEntryDialog(UiServices& services, std::u16string& password) : services_(services), password_(password) {}
    bool OnInit(DialogHost& host) override;
    bool OnCommand(int controlId, int notifyCode) override;
    bool OnClose() override;

  private:
    UiServices& services_;
    std::u16string& password_;
    DialogHost* host_ = nullptr;
};

// OK has the new password checked against its confirmation and the gateway asked to change it
// (`change`, with the dialog owning the conversation); a password longer than a gateway's in any
// of the three edits is refused with a message, as in the entry.
class PasswordChangeDialog : public DialogProcedure {
  public:
    using Change = std::function<PasswordCommandResult(DialogHost& dialog, std::u16string_view oldPassword,
                                                       std::u16string_view newPassword,
                                                       std::u16string_view confirmation)>;
    PasswordChangeDialog(UiServices& services, Change change) : services_(services), change_(std::move(change)) {}
    bool OnInit(DialogHost& host) override;
    bool OnCommand(int controlId, int notifyCode) override;
    bool OnClose() override;

  private:
    void ChangeOnGateway();

    UiServices& services_;
    Change change_;
    DialogHost* host_ = nullptr;
};

}  // namespace korvan
