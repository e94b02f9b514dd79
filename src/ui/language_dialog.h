#pragma once

// The language dialog (121): eight radio buttons, one per language; OK switches the main window to
// the checked language, Cancel and the close box change nothing.

#include "ui/dialog_host.h"
#include "ui/dialog_procedure.h"

namespace korvan {

class MainWindow;

class LanguageDialog : public DialogProcedure {
  public:
    explicit LanguageDialog(MainWindow& mainWindow) : mainWindow_(mainWindow) {}
    bool OnInit(DialogHost& host) override;
    bool OnCommand(int controlId, int notifyCode) override;
    bool OnClose() override;

  private:
    MainWindow& mainWindow_;
    DialogHost* host_ = nullptr;
};

}  // namespace korvan
