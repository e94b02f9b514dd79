#include "text/catalogue.h"
#include "ui/service_dialogs.h"
#include "ui/templates/service_templates.h"

namespace korvan {

namespace {

inline constexpr unsigned kFirstPollMs = 100;
inline constexpr unsigned kPollIntervalMs = 1000;

constexpr TextId kLabelLines[] = {DIAG_BACKUP_BATTERY, DIAG_RF_MODULE_INIT, DIAG_GSM_MODULE_CHECK,
                                  DIAG_PIN_STATUS,     DIAG_GSM_MODULE_INIT, DIAG_SMS_AFTER_POWER,
                                  DIAG_SIM_LOCATIONS,  DIAG_GSM_SIGNAL};

}  // namespace

DiagnosticsDialog::DiagnosticsDialog(UiServices& services, ReportLink& link, HidEnumerator& enumerator,
                                     DiscoveryStreams streams)
    : services_(services), link_(link), enumerator_(enumerator), streams_(streams) {}

DiagnosticsDialog::~DiagnosticsDialog() {
    StopPoll();
}

bool DiagnosticsDialog::OnInit(DialogHost& host) {
    host_ = &host;
    host.SetTitle(CatalogueText(MENU_DIAGNOSTICS));
    labels_.clear();
    for (const TextId line : kLabelLines) {
        labels_ += CatalogueText(line);
        labels_ += u'\n';
    }
    labels_ += u"\nIMEI: ";
    host.SetItemText(kDiagnosticsLabelsId, labels_);
    host.SetItemText(kDiagnosticsValuesId, u"");
    host.SetItemText(kDiagnosticsOkId, CatalogueText(BTN_SIM_DONE_OK));
    host.SetTimer(kPollTimerId, kFirstPollMs);
    return true;
}

void DiagnosticsDialog::OnTimer(int timerId) {
    if (timerId != kPollTimerId || Polling()) {
        return;
    }
    host_->KillTimer(kPollTimerId);
    StartPoll();
}

void DiagnosticsDialog::StartPoll() {
    // The poll is one device command; it is opened here so that a stop requested from now on ends it.
    operation_ = std::make_unique<LinkOperation>(link_);
    worker_ = std::thread([this, open = open_] {
        const DiagnosticsResult result = PollDiagnostics(link_, enumerator_, streams_);
        // Not behind a "communication failed" box that the link's worker may have posted during
        // this poll: the window shows the failure while that box is open.
        services_.PostResultToUiThread([this, open, result] {
            if (*open) {
                FinishPoll(result);
            }
        });
    });
}

void DiagnosticsDialog::FinishPoll(const DiagnosticsResult& result) {
    if (worker_.joinable()) {
        worker_.join();
    }
    operation_.reset();
    ++pollsShown_;
    switch (result.outcome) {
        case DiagnosticsOutcome::kValues:
            host_->SetItemText(kDiagnosticsValuesId, DiagnosticsValuesText(result.diagnostics));
            host_->SetItemText(kDiagnosticsLabelsId, labels_ + ImeiText(result.diagnostics.imei));
            break;
        case DiagnosticsOutcome::kWrongPassword:
            // The session was locked by the poll; the window closes, no further poll.
            host_->SetItemText(kDiagnosticsLabelsId, u"");
            host_->SetItemText(kDiagnosticsValuesId, u"");
            ShowServiceMessage(services_, host_, MSG_WRONG_PASSWORD, MessageIcon::Error);
            Close();
            return;
        case DiagnosticsOutcome::kNotConnected:
        case DiagnosticsOutcome::kNotSent:
        case DiagnosticsOutcome::kNoAnswer:
            host_->SetItemText(kDiagnosticsLabelsId, CatalogueText(MSG_COMM_FAILED));
            host_->SetItemText(kDiagnosticsValuesId, u"");
            break;
        case DiagnosticsOutcome::kOtherAnswer:
        case DiagnosticsOutcome::kStopped:
            break;  // the display stays as it was
    }
    host_->SetTimer(kPollTimerId, kPollIntervalMs);
}

void DiagnosticsDialog::StopPoll() {
    if (worker_.joinable()) {
        link_.RequestStop();
        worker_.join();
    }
    operation_.reset();
}

bool DiagnosticsDialog::OnCommand(int controlId, int /*notifyCode*/) {
    // OK, and Esc like the close box; other commands are ignored.
    if (controlId != kDiagnosticsOkId && controlId != kIdCancel) {
        return false;
    }
    Close();
    return true;
}

bool DiagnosticsDialog::OnClose() {
    Close();
    return true;
}

void DiagnosticsDialog::Close() {
    *open_ = false;
    host_->KillTimer(kPollTimerId);
    StopPoll();
    host_->EndDialog(0);
}

void DiagnosticsDialog::OnDestroy() {
    *open_ = false;
    StopPoll();
}

}  // namespace korvan
