#include "ui/language_dialog.h"

#include <array>

#include "text/catalogue.h"
#include "ui/templates/templates.h"

namespace korvan {

namespace {

// The order in which OK looks for the checked radio button.
constexpr std::array<Language, kLanguageCount> kRadioTestOrder = {
    Language::Czech,    Language::Slovak,  Language::Hungarian, Language::Polish,
    Language::Romanian, Language::Russian, Language::English,   Language::Spanish};

}  // namespace

bool LanguageDialog::OnInit(DialogHost& host) {
    host_ = &host;
    host.SetTitle(CatalogueText(TITLE_SELECT_LANGUAGE));
    host.SetItemText(kLanguageOkId, CatalogueText(BTN_LANGUAGE_OK));
    host.SetItemText(kLanguageCancelId, CatalogueText(BTN_LANGUAGE_CANCEL));
    for (const LanguageInfo& info : kLanguages) {
        host.SetItemText(info.radioButtonId, CatalogueText(info.radioText));
    }
    // The focus goes to the checked language, so that Space or Enter keeps it.
    const int current = InfoOf(Catalogue().CurrentLanguage()).radioButtonId;
    host.SetCheck(current, true);
    host.SetFocus(current);
    return false;
}

bool LanguageDialog::OnCommand(int controlId, int /*notifyCode*/) {
    if (controlId == kLanguageCancelId) {
        host_->EndDialog(kIdCancel);
        return true;
    }
    if (controlId != kLanguageOkId) {
        return false;  // radio clicks only move the check mark
    }
    for (Language language : kRadioTestOrder) {
        if (host_->IsChecked(InfoOf(language).radioButtonId)) {
            switchLanguage_(language);
            break;
        }
    }
    host_->EndDialog(kIdOk);
    return true;
}

bool LanguageDialog::OnClose() {
    host_->EndDialog(kIdCancel);
    return true;
}

}  // namespace korvan
