/*
 * Runs the detector search as a modal dialog. OnInit starts the search steps and a 100 ms poll
 * timer. Each tick polls them until a detector is found or the password is refused. Any command or
 * the close box stops the search. Every path ends through End, and the ended_ flag it sets makes
 * later ticks and cancels do nothing.
 */
#include "model/records.h"
#include "ops/detector_search.h"
#include "text/catalogue.h"
#include "ui/service_dialogs.h"
#include "ui/templates/service_templates.h"

namespace korvan {

namespace {

inline constexpr unsigned kSearchPollMs = 100;

}  // namespace

bool DetectorSearchDialog::OnInit(DialogHost& host) {
    host_ = &host;
    host.SetItemText(kSearchTextId, CatalogueText(LBL_SEARCHING_DETECTOR));
    host.SetItemText(kIdCancel, CatalogueText(BTN_DETECTOR_CANCEL));
    host.SetTitle(CatalogueText(TITLE_DETECTOR_SEARCH));
    // When the search cannot start, the failure is reported and the dialog ends at once, before
    // any timer is set.
    if (!steps_.Start()) {
        ShowServiceMessage(services_, messageOwner_, MSG_COMM_FAILED, MessageIcon::Error);
        End();
        return true;
    }
    host.SetTimer(kPollTimerId, kSearchPollMs);
    return true;
}

void DetectorSearchDialog::OnTimer(int timerId) {
    if (timerId != kPollTimerId || ended_) {
        return;
    }
    switch (steps_.Poll()) {
        case SearchPoll::kPending:
            return;
        case SearchPoll::kFound: {
            host_->KillTimer(kPollTimerId);
            std::u16string text = CatalogueText(RFI_DETECTOR_FOUND);
            text += u' ';
            text += DetectorAddressText(steps_.Found(), steps_.SensorType());
            // The found message is owned by this dialog's window, so it shows while the dialog is
            // still open; the error messages go to messageOwner_.
            ShowServiceMessage(services_, host_, text, MessageIcon::Information);
            End();
            return;
        }
        case SearchPoll::kWrongPassword:
            host_->KillTimer(kPollTimerId);
            ShowServiceMessage(services_, messageOwner_, MSG_WRONG_PASSWORD, MessageIcon::Error);
            End();
            return;
    }
}

bool DetectorSearchDialog::OnCommand(int /*controlId*/, int /*notifyCode*/) {
    Cancel();
    return true;
}

bool DetectorSearchDialog::OnClose() {
    Cancel();
    return true;
}

// A failed Stop is reported, but the dialog ends either way.
void DetectorSearchDialog::Cancel() {
    if (ended_) {
        return;
    }
    host_->KillTimer(kPollTimerId);
    if (!steps_.Stop()) {
        ShowServiceMessage(services_, messageOwner_, MSG_COMM_FAILED, MessageIcon::Error);
    }
    End();
}

void DetectorSearchDialog::End() {
    ended_ = true;
    host_->EndDialog(0);
}

}  // namespace korvan
