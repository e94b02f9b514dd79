#include "ui/firmware_progress_dialog.h"

#include <algorithm>

#include "ops/firmware.h"
#include "text/catalogue.h"
#include "ui/templates/firmware_templates.h"
#include "ui/text_convert.h"

namespace korvan {

std::u16string FormatPercent(int percent) {
    return FormatUnsigned(static_cast<std::uint32_t>(std::clamp(percent, 0, 100))) + u" %";
}

bool FirmwareProgressDialog::OnInit(DialogHost& host) {
    host_ = &host;
    host.SetTitle(CatalogueText(TITLE_FW_UPGRADE));
    host.SetItemText(kFirmwarePercentTextId, u"");
    host.SetProgressRange(kFirmwareProgressBarId, 0, 100);
    host.SetTimer(kFirmwareProgressTimerId, kFirmwareProgressPeriodMs);
    return true;
}

void FirmwareProgressDialog::OnTimer(int timerId) {
    if (timerId != kFirmwareProgressTimerId || cancelled_) {
        return;
    }
    host_->KillTimer(kFirmwareProgressTimerId);
    // Read before the percentage, so a finished upload is never shown short of where it ended.
    const bool finished = job_.Finished();
    const int percent = std::clamp(job_.Percent(), 0, 100);
    host_->SetItemText(kFirmwarePercentTextId, FormatPercent(percent));
    host_->SetProgress(kFirmwareProgressBarId, percent);
    if (finished) {
        host_->EndDialog(job_.ExitCode());
    } else {
        host_->SetTimer(kFirmwareProgressTimerId, kFirmwareProgressPeriodMs);
    }
}

void FirmwareProgressDialog::CancelUpload() {
    host_->KillTimer(kFirmwareProgressTimerId);
    cancelled_ = true;
    job_.Cancel();
    host_->EndDialog(kUploadCancelled);
}

bool FirmwareProgressDialog::OnCommand(int controlId, int notifyCode) {
    if (controlId == kFirmwareCancelId && notifyCode == kBnClicked) {
        CancelUpload();
    }
    // Everything else, the Escape key's cancel command included, is ignored: only the button and
    // the close box stop an upgrade.
    return true;
}

bool FirmwareProgressDialog::OnClose() {
    CancelUpload();
    return true;
}

}  // namespace korvan
