#pragma once

// The language dialog (121): eight radio buttons, one per language; OK switches the main window to
// the checked language, Cancel and the close box change nothing.

#include <functional>

#include "text/catalogue.h"
#include "ui/dialog_host.h"
#include "ui/dialog_procedure.h"

namespace korvan {

class LanguageDialog : public DialogProcedure {
  public:
    // `switchLanguage`: the main window's switch to the language chosen with OK.
    explicit LanguageDialog(std::function<void(Language)> switchLanguage)
        : switchLanguage_(std::move(switchLanguage)) {}
    bool OnInit(DialogHost& host) override;
    bool OnCommand(int controlId, int notifyCode) override;
    bool OnClose() override;

  private:
    std::function<void(Language)> switchLanguage_;
    DialogHost* host_ = nullptr;
};

}  // namespace korvan
