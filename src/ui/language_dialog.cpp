#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "ui/main_window.h"
#include "ui/templates/templates.h"

namespace korvan {

namespace {

// The order in which OK looks for the checked radio button.
constexpr std::array<Language, kLanguageCount> kRadioTestOrder = {
    Language::Czech,    Language::Slovak,  Language::Hungarian, Language::Polish,
    Language::Romanian, Language::Russian, Language::English,   Language::Spanish};

// The setting file is replaced in one step (a temporary file beside it, then a rename), so a failed
// write never leaves a truncated file that would lose the previous choice.
bool WriteSettingFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    static std::mt19937 rng{std::random_device{}()};
    std::filesystem::path temporary = path;
    temporary += ".tmp" + std::to_string(rng() % 1000000000u);
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            return false;
        }
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        file.flush();
        if (!file) {
            file.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

// The setting as it would be read back from the file just written, for when it could not be written.
class SettingBytes : public SettingFileSource {
  public:
    explicit SettingBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::optional<std::vector<std::uint8_t>> ReadStart(std::size_t maxBytes) const override {
        return std::vector<std::uint8_t>(
            bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(maxBytes, bytes_.size())));
    }

  private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

// ---- Language dialog

bool LanguageDialog::OnInit(DialogHost& host) {
    host_ = &host;
    host.SetTitle(CatalogueText(TITLE_SELECT_LANGUAGE));
    host.SetItemText(kLanguageOkId, CatalogueText(BTN_LANGUAGE_OK));
    host.SetItemText(kLanguageCancelId, CatalogueText(BTN_LANGUAGE_CANCEL));
    for (const LanguageInfo& info : kLanguages) {
        host.SetItemText(info.radioButtonId, CatalogueText(info.radioText));
    }
    host.SetCheck(InfoOf(Catalogue().CurrentLanguage()).radioButtonId, true);
    return true;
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
            mainWindow_.SwitchLanguage(language);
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

// ---- The switch, run by the main window

void MainWindow::RunLanguageDialog() {
    LanguageDialog dialog(*this);
    env_.services.RunModalDialog(window_, LanguageDialogTemplate(), dialog);
}

void MainWindow::SwitchLanguage(Language language) {
    const std::vector<std::uint8_t> key = SettingFileBytes(language);
    const bool written = WriteSettingFile(env_.settingFile, key);

    const int tab = CurrentTab() & 0xFF;
    const std::uint8_t record = page_.page != nullptr ? page_.page->RecordListSelection() : 0;
    StorePage(record);

    // The language comes from the file just written. If it could not be written the switch still
    // takes effect for this run; it is just not remembered.
    if (written) {
        ChooseLanguage(env_.systemLanguage, SettingFileAtPath(env_.settingFile));
    } else {
        ChooseLanguage(env_.systemLanguage, SettingBytes(key));
    }

    RefreshMenuTexts();
    RefreshTabTexts();
    ShowPage(tab);
    // The new page starts at record 0; it shows the same record as before, and SelectedRecord names
    // it, so the next store writes that record and not record 0.
    if (page_.page != nullptr && page_.page->HasRecordList()) {
        selectedRecord_ = record;
    }
    LoadPage(record);
}

}  // namespace korvan
