/*
 * Fills the About window with the program, firmware and gateway versions and the maker's name. Its
 * link opens the maker's page for the current language, and the window closes on OK, Cancel or
 * close. OnInit must run first, because it keeps the host that the other handlers end the dialog
 * through.
 */
#include "ops/version.h"
#include "ui/about_identity.h"
#include "text/catalogue.h"
#include "ui/service_dialogs.h"
#include "ui/templates/service_templates.h"
#include "ui/text_convert.h"

namespace korvan {

bool AboutWindow::OnInit(DialogHost& host) {
    host_ = &host;
    // The gateway's name and firmware version come from what the link has received, as Latin-1
    // bytes that are converted below.
    const GatewayVersion version = ReadGatewayVersion(link_.Rx());
    std::u16string lines = CatalogueText(LBL_PROGRAM_VERSION);
    lines += u' ';
    lines += kProgramVersion;
    lines += u'\n';
    lines += CatalogueText(LBL_FIRMWARE_VERSION);
    lines += u' ';
    lines += Utf16FromLatin1(version.firmwareVersion);
    lines += u'\n';
    lines += CatalogueText(LBL_GATEWAY_NAME);
    lines += u' ';
    lines += Utf16FromLatin1(version.name);
    host.SetItemText(kAboutVersionTextId, lines);
    host.SetItemText(kAboutMakerLinkId, kAboutIdentity.makerName);
    host.SetItemText(kIdOk, CatalogueText(BTN_SIM_DONE_OK));
    host.SetTitle(CatalogueText(APP_CAPTION));
    return true;
}

bool AboutWindow::OnCommand(int controlId, int /*notifyCode*/) {
    switch (controlId) {
        case kAboutMakerLinkId:
            // The window stays open; whether the browser could be started is not reported.
            services_.OpenWebAddress(MakerWebAddress(Catalogue().CurrentLanguage()));
            return true;
        case kIdOk:
        case kIdCancel:
            host_->EndDialog(kIdOk);
            return true;
        default:
            // Any other control is left to the host.
            return false;
    }
}

bool AboutWindow::OnClose() {
    host_->EndDialog(kIdOk);
    return true;
}

}  // namespace korvan
