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
    const std::uint8_t sensorType = RfInput(image_, static_cast<std::size_t>(k_)).sensorType().Get();
    if (StartDetectorSearch(link_, sensorType) != SearchSendOutcome::kSent) {
        ShowServiceMessage(services_, messageOwner_, MSG_COMM_FAILED, MessageIcon::Error);
        Fail();
        return true;
    }
    host.SetTimer(kPollTimerId, kSearchPollMs);
    return true;
}

void DetectorSearchDialog::OnTimer(int timerId) {
    if (timerId != kPollTimerId || ended_) {
        return;
    }
    const SearchPollResult result = PollDetectorSearch(link_);
    switch (result.state) {
        case SearchPoll::kPending:
            return;
        case SearchPoll::kFound: {
            host_->KillTimer(kPollTimerId);
            StoreFoundDetector(image_, k_, result.detector);
            const std::uint8_t sensorType = RfInput(image_, static_cast<std::size_t>(k_)).sensorType().Get();
            std::u16string text = CatalogueText(RFI_DETECTOR_FOUND);
            text += u' ';
            text += DetectorAddressText(result.detector, sensorType);
            ShowServiceMessage(services_, host_, text, MessageIcon::Information);
            End();
            return;
        }
        case SearchPoll::kWrongPassword:
            host_->KillTimer(kPollTimerId);
            ShowServiceMessage(services_, messageOwner_, MSG_WRONG_PASSWORD, MessageIcon::Error);
            Fail();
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

void DetectorSearchDialog::Cancel() {
    if (ended_) {
        return;
    }
    host_->KillTimer(kPollTimerId);
    // The gateway is told to stop whether or not it has answered.
    if (StopDetectorSearch(link_) != SearchSendOutcome::kSent) {
        ShowServiceMessage(services_, messageOwner_, MSG_COMM_FAILED, MessageIcon::Error);
    }
    Fail();
}

void DetectorSearchDialog::Fail() {
    ForgetSearchedDetector(image_, k_);
    End();
}

void DetectorSearchDialog::End() {
    ended_ = true;
    host_->EndDialog(0);
}

}  // namespace korvan
