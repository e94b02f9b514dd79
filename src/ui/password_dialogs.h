#pragma once

// The password entry dialog (119), which the password gate runs, and the password change dialog
// (117) of the menu.

#include "ui/dialog_procedure.h"

namespace korvan {

class DeviceController;
class DialogHost;

// OK unlocks the session and puts the typed password into the output report; nothing is sent: the
// gateway's answer to the next protected request decides whether it was right. A password longer
// than a gateway's (typed or pasted) is refused with a message and the dialog stays open: cut to
// its beginning, it could open a gateway whose password is only that beginning.
class PasswordEntryDialog : public DialogProcedure {
  public:
    explicit PasswordEntryDialog(DeviceController& devices) : devices_(devices) {}
    bool OnInit(DialogHost& host) override;
    bool OnCommand(int controlId, int notifyCode) override;
    bool OnClose() override;

  private:
    DeviceController& devices_;
    DialogHost* host_ = nullptr;
};

// OK checks the new password against its confirmation and asks the gateway to change it; a password
// longer than a gateway's in any of the three edits is refused with a message, as in the entry.
class PasswordChangeDialog : public DialogProcedure {
  public:
    explicit PasswordChangeDialog(DeviceController& devices) : devices_(devices) {}
    bool OnInit(DialogHost& host) override;
    bool OnCommand(int controlId, int notifyCode) override;
    bool OnClose() override;

  private:
    void Change();

    DeviceController& devices_;
    DialogHost* host_ = nullptr;
};

}  // namespace korvan
