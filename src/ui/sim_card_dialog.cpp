/*
 * Implements the message-box helpers and the SIM card window. OnInit arms a 100 ms poll timer and
 * shows stage 1. OnTimer asks the steps object which stage the gateway has reported and moves to
 * stage 2 or 4. At stage 2 the button reports the changed card and re-arms the timer to wait for
 * stage 4. Each stage's label and button caption come from one table row. Esc, the close box and
 * the button at any other stage end the window through Close, which stops the timer before ending
 * the dialog.
 */
#include "ops/sim_card.h"
#include "text/catalogue.h"
#include "ui/service_dialogs.h"
#include "ui/templates/service_templates.h"

namespace korvan {

namespace {

inline constexpr unsigned kSimPollMs = 100;

struct StageTexts {
    TextId text;
    TextId button;
};
// Row i holds the texts of stage i + 1, and ShowStage reads kStages[stage - 1], so only stages 1
// to 4 have a row.
constexpr StageTexts kStages[] = {
    {LBL_SIM_SIGNING_OFF, BTN_SIM_CANCEL},
    {LBL_SIM_CHANGE_NOW, BTN_SIM_OK},
    {LBL_SIM_READING, BTN_SIM_READING_CANCEL},
    {LBL_SIM_READ, BTN_SIM_DONE_OK},
};

}  // namespace

void ShowServiceMessage(UiServices& services, DialogHost* owner, std::u16string_view text, MessageIcon icon) {
    services.ShowMessageBox(owner, text, CatalogueText(APP_CAPTION), icon, MessageButtons::Ok);
}

void ShowServiceMessage(UiServices& services, DialogHost* owner, TextId text, MessageIcon icon) {
    ShowServiceMessage(services, owner, CatalogueText(text), icon);
}

void ShowServiceMessage(UiServices& services, DialogHost* owner, const OutcomeMessage& message) {
    // Any kind other than information or warning gets the error icon.
    const MessageIcon icon = message.kind == MessageKind::kInformation ? MessageIcon::Information
                             : message.kind == MessageKind::kWarning   ? MessageIcon::Warning
                                                                       : MessageIcon::Error;
    ShowServiceMessage(services, owner, message.text, icon);
}

bool SimCardDialog::OnInit(DialogHost& host) {
    host_ = &host;
    host.SetTimer(kPollTimerId, kSimPollMs);
    ShowStage(1);
    host.SetTitle(CatalogueText(TITLE_SIM_REPLACE));
    return true;
}

void SimCardDialog::ShowStage(int stage) {
    stage_ = stage;
    const StageTexts& texts = kStages[stage - 1];
    host_->SetItemText(kSimStageTextId, CatalogueText(texts.text));
    host_->SetItemText(kSimButtonId, CatalogueText(texts.button));
}

void SimCardDialog::OnTimer(int timerId) {
    if (timerId != kPollTimerId) {
        return;
    }
    // The timer is stopped on either report, so no further polls run while the user changes the
    // card at stage 2 or after the read at stage 4.
    switch (steps_.Poll()) {
        case CommandStage::kSimChangeCard:
            host_->KillTimer(kPollTimerId);
            ShowStage(2);
            break;
        case CommandStage::kSimCardRead:
            host_->KillTimer(kPollTimerId);
            ShowStage(4);
            break;
        default:  // the gateway has not reported yet
            break;
    }
}

bool SimCardDialog::OnCommand(int controlId, int /*notifyCode*/) {
    if (controlId == kIdCancel) {
        // Esc ends the window like its close box; nothing is sent.
        Close();
        return true;
    }
    // Enter (IDOK from the dialog manager) presses the one button the stage offers.
    if (controlId != kSimButtonId && controlId != kIdOk) {
        return false;
    }
    // At stages 1, 3 and 4 the single button only closes the window; only stage 2 moves on.
    if (stage_ != 2) {
        Close();
        return true;
    }
    // Stage 3 is shown before CardChanged runs, so its text is up while the call waits; if the
    // call fails, the error box appears first and the window then closes.
    ShowStage(3);
    if (!steps_.CardChanged()) {
        ShowServiceMessage(services_, host_, MSG_COMM_FAILED, MessageIcon::Error);
        Close();
        return true;
    }
    // The timer was stopped when stage 2 arrived, so it is armed again to catch the report that
    // the new card was read.
    host_->SetTimer(kPollTimerId, kSimPollMs);
    return true;
}

bool SimCardDialog::OnClose() {
    Close();
    return true;
}

void SimCardDialog::Close() {
    host_->KillTimer(kPollTimerId);
    host_->EndDialog(0);
}

}  // namespace korvan
