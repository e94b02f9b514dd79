#include "ui/main_window.h"

#include <array>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "model/atomic_file.h"
#include "model/defaults.h"
#include "model/gsm_file.h"
#include "model/validation.h"
#include "ui/device_commands.h"
#include "ui/language_dialog.h"
#include "ui/service_commands.h"
#include "text/messages.h"
#include "ui/templates/templates.h"

namespace korvan {

namespace {

constexpr int kTabsInserted = kPageCount;
constexpr std::u16string_view kTabPlaceholder = u"TAB";

struct MenuText {
    int commandId;
    TextId text;
};
struct MenuPopupTexts {
    TextId popup;
    std::array<MenuText, 6> items;
    std::size_t count;
};
// The menu texts in the order they are set: each pop-up by position, then its items by command id.
constexpr std::array<MenuPopupTexts, 3> kMenuTexts = {{
    {MENU_FILE,
     {{{kCmdNew, MENU_NEW},
       {kCmdReadFile, MENU_READ_FILE},
       {kCmdSaveFile, MENU_SAVE_FILE},
       {kCmdEnd, MENU_END}}},
     4},
    {MENU_DEVICE,
     {{{kCmdReadDevice, MENU_READ_DEVICE},
       {kCmdWriteDevice, MENU_WRITE_DEVICE},
       {kCmdChangePassword, MENU_CHANGE_PASSWORD},
       {kCmdReplaceSim, MENU_REPLACE_SIM},
       {kCmdDiagnostics, MENU_DIAGNOSTICS},
       {kCmdUpgradeFirmware, MENU_UPGRADE_FIRMWARE}}},
     6},
    {MENU_ABOUT, {{{kCmdChangeLanguage, MENU_CHANGE_LANGUAGE}, {kCmdVersion, MENU_VERSION}}}, 2},
}};

FileDialogOptions GsmFileDialog() {
    FileDialogOptions options;
    options.filterDescription = u"*.gsm";
    options.filterPattern = u"*.gsm";
    options.defaultExtension = u"gsm";
    return options;
}

}  // namespace

// ---- Worker messages

void LinkMessageBoxes::ShowLinkMessage(LinkMessage message) {
    if (message != LinkMessage::kCommunicationFailed) {
        return;
    }
    // Runs on the user-interface thread, which alone reads the catalogue and the owner.
    services_.PostToUiThread([this] {
        services_.ShowMessageBox(owner_, CatalogueText(MSG_COMM_FAILED), CatalogueText(APP_CAPTION),
                                 MessageIcon::Error, MessageButtons::Ok);
    });
}

// ---- Main window

MainWindow::MainWindow(MainWindowEnvironment& environment, ConfigImage& image)
    : env_(environment),
      image_(image),
      devices_(std::make_unique<DeviceController>(*this)),
      pageContext_{image, selectedRecord_, environment.clock, kPageBackgroundColour, devices_.get()} {}

MainWindow::~MainWindow() = default;

bool MainWindow::OnInit(DialogHost& host) {
    window_ = &host;
    env_.link.SetSessionAuthorized(false);
    if (env_.linkMessages != nullptr) {
        env_.linkMessages->SetOwner(window_);
    }

    // A presence check only: no device is held after start-up.
    if (const ReopenResult probe = ProbeGateway(); !probe.found) {
        ShowNotConnected(probe.accessDenied);
    }

    env_.link.Start();
    env_.link.Tx()[0] = 0;

    host.SetMenu(kMainMenuId);
    RefreshMenuTexts();

    for (int tab = 0; tab < kTabsInserted; ++tab) {
        host.InsertTab(kTabControlId, tab, kTabPlaceholder);
    }
    RefreshTabTexts();

    host.SetIcon(kMainIconId);
    if (!env_.openFile.empty()) {
        ReadStartFile();
    }
    ShowPage(0);
    return true;
}

ReopenResult MainWindow::ProbeGateway() {
    std::uint16_t version = env_.link.DeviceVersion();
    FoundGateway found = FindGateway(env_.enumerator, kGatewayVendorId, kGatewayProductId, kGatewayLabel,
                                     version, env_.discoveryStreams);
    if (!found) {
        return {false, found.accessDenied};
    }
    env_.link.SetDeviceVersion(version);
    found.device->Close();
    return {true, false, !env_.link.GatewayPath().empty() && found.path != env_.link.GatewayPath()};
}

void MainWindow::ShowNotConnected(bool accessDenied) {
    env_.services.ShowMessageBox(window_, NotConnectedText(accessDenied), CatalogueText(APP_CAPTION),
                                 MessageIcon::Warning, MessageButtons::Ok);
}

bool MainWindow::OnCommand(int controlId, int /*notifyCode*/) {
    switch (controlId) {
        case kCmdNew:
            NewConfiguration();
            return true;
        case kCmdReadFile:
            ReadFromFile();
            return true;
        case kCmdSaveFile:
            SaveInFile();
            return true;
        case kCmdEnd:
            env_.services.PostCloseRequest(*window_);
            return true;
        case kCmdChangeLanguage:
            RunLanguageDialog();
            return true;
        case kCmdReadDevice:
        case kCmdWriteDevice:
        case kCmdChangePassword:
        case kCmdVersion:
        case kCmdReplaceSim:
        case kCmdDiagnostics:
        case kCmdUpgradeFirmware:
            devices_->OnMenuCommand(controlId);
            return true;
        default:
            return false;
    }
}

bool MainWindow::OnNotify(int /*controlId*/, int notifyCode) {
    if (notifyCode != kTcnSelChange) {
        return false;
    }
    ShowPage(CurrentTab());
    return true;
}

bool MainWindow::OnClose() {
    // A conversation with the gateway is still running on its thread: it ends by itself (every wait
    // is bounded), and only then may the window go.
    if (devices_->Busy()) {
        return true;
    }
    if (ShowMessage(MSG_CLOSE_APP, MessageIcon::Question, MessageButtons::YesNoDefaultNo) ==
        MessageAnswer::Yes) {
        window_->EndDialog(0);
    }
    return true;
}

bool MainWindow::OnDeviceChange() {
    // The password session ends with its gateway, and when another gateway takes its place.
    if (const ReopenResult probe = ProbeGateway(); !probe.found || probe.otherGateway) {
        devices_->EndSession();
    }
    return true;
}

void MainWindow::OnDestroy() {
    DestroyVisiblePage();
    devices_->EndSession();
    if (env_.linkMessages != nullptr) {
        env_.linkMessages->SetOwner(nullptr);
    }
    window_ = nullptr;
}

int MainWindow::CurrentTab() const {
    return window_ != nullptr ? window_->TabSelection(kTabControlId) : 0;
}

void MainWindow::RefreshMenuTexts() {
    for (std::size_t position = 0; position < kMenuTexts.size(); ++position) {
        const MenuPopupTexts& popup = kMenuTexts[position];
        window_->SetMenuPopupText(static_cast<int>(position), CatalogueText(popup.popup));
        for (std::size_t i = 0; i < popup.count; ++i) {
            window_->SetMenuItemText(popup.items[i].commandId, CatalogueText(popup.items[i].text));
        }
    }
    window_->SetTitle(CatalogueText(APP_CAPTION));
}

void MainWindow::RefreshTabTexts() {
    for (int tab = 0; tab < kPageCount; ++tab) {
        std::u16string text = u" ";
        text += CatalogueText(kPageTable[static_cast<std::size_t>(tab)].name);
        text += u' ';
        window_->SetTabText(kTabControlId, tab, text);
    }
}

void MainWindow::DestroyVisiblePage() {
    if (pageHost_ != nullptr) {
        DialogHost* host = std::exchange(pageHost_, nullptr);
        env_.services.DestroyChildDialog(host);  // the page stores its record here
    }
    page_ = {};
    pageIndex_ = -1;
}

void MainWindow::ShowPage(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= kPageCount || window_ == nullptr) {
        return;
    }
    PageInstance next = env_.pageFactory(pageIndex, pageContext_);
    if (next.page == nullptr || next.layout == nullptr) {
        return;
    }
    DestroyVisiblePage();
    page_ = std::move(next);
    pageIndex_ = pageIndex;
    pageHost_ = env_.services.CreateChildDialog(*window_, kTabControlId, *page_.layout, *page_.page);
}

void MainWindow::StorePage(std::uint8_t record) {
    if (page_.page != nullptr && pageHost_ != nullptr) {
        page_.page->Store(record);
    }
}

void MainWindow::LoadPage(std::uint8_t record) {
    if (page_.page != nullptr && pageHost_ != nullptr) {
        page_.page->Load(record);
    }
}

bool MainWindow::StoreReloadAndValidate() {
    StorePage(selectedRecord_);
    LoadPage(selectedRecord_);
    if (const std::optional<ValidationRule> failed = ValidateImage(image_)) {
        ShowMessage(ValidationMessage(*failed), MessageIcon::Error);
        return false;
    }
    return true;
}

void MainWindow::ReloadPage() {
    if (page_.page == nullptr || pageHost_ == nullptr) {
        return;
    }
    // The page shows the record its list names; SelectedRecord follows so that the next store
    // writes the record that is on screen.
    const std::uint8_t record = page_.page->RecordListSelection();
    if (page_.page->HasRecordList()) {
        selectedRecord_ = record;
    }
    LoadPage(record);
}

bool MainWindow::ReopenGateway(bool warnIfAbsent) {
    const ReopenResult result = korvan::ReopenGateway(env_.link, env_.enumerator, env_.discoveryStreams);
    if (!result.found && warnIfAbsent) {
        ShowNotConnected(result.accessDenied);
    }
    return result.found;
}

bool MainWindow::PasswordGate() {
    return devices_->PasswordGate();
}

MessageAnswer MainWindow::ShowMessage(TextId text, MessageIcon icon, MessageButtons buttons) {
    return env_.services.ShowMessageBox(window_, CatalogueText(text), CatalogueText(APP_CAPTION), icon,
                                        buttons);
}

// ---- File commands

void MainWindow::NewConfiguration() {
    ResetToDefaults(image_);
    ReloadPage();
}

void MainWindow::ReadFromFile() {
    FileDialogOptions options = GsmFileDialog();
    options.initialName = lastReadFile_;
    options.fileMustExist = true;
    const std::optional<std::filesystem::path> path = env_.services.ChooseOpenFile(window_, options);
    if (!path) {
        return;
    }
    if (ReadFile(*path)) {
        ReloadPage();
    }
}

// A file that cannot be read leaves the image as it was, after its message.
bool MainWindow::ReadFile(const std::filesystem::path& path) {
    lastReadFile_ = path;
    const FileResult result = LoadGsmFile(path, image_);
    if (result != FileResult::Ok) {
        ShowFileReadFailed(path, result);
        return false;
    }
    return true;
}

// The file named at start is read before the first page shows it. Its message waits for the main
// window's message loop, so that it comes over the main window and not alone before it.
void MainWindow::ReadStartFile() {
    const std::filesystem::path path = env_.openFile;
    lastReadFile_ = path;
    const FileResult result = LoadGsmFile(path, image_);
    if (result != FileResult::Ok) {
        env_.services.PostToUiThread([this, path, result] { ShowFileReadFailed(path, result); });
    }
}

// Names the file and the cause, in the message box and on standard error.
void MainWindow::ShowFileReadFailed(const std::filesystem::path& path, FileResult result) {
    std::error_code ignored;
    const bool exists = std::filesystem::exists(path, ignored);
    std::ostream& err = env_.discoveryStreams.err != nullptr ? *env_.discoveryStreams.err : std::cerr;
    err << "korvan: " << FileReadFailedLine(path, result, exists) << std::endl;
    env_.services.ShowMessageBox(window_, FileReadFailedText(path, result, exists), CatalogueText(APP_CAPTION),
                                 MessageIcon::Error, MessageButtons::Ok);
}

void MainWindow::SaveInFile() {
    if (!StoreReloadAndValidate()) {
        return;
    }
    FileDialogOptions options = GsmFileDialog();
    options.promptOverwrite = true;
    // The host adds ".gsm" to a name typed without an extension before it asks whether to replace
    // an existing file, so the name it returns is the one the user agreed to; nothing is added here.
    const std::optional<std::filesystem::path> path = env_.services.ChooseSaveFile(window_, options);
    if (!path) {
        return;
    }
    if (SaveGsmFile(*path, image_) != FileResult::Ok) {
        ShowMessage(MSG_FILE_SAVE_FAILED, MessageIcon::Error);
    }
}

// ---- Language

void MainWindow::RunLanguageDialog() {
    LanguageDialog dialog([this](Language language) { SwitchLanguage(language); });
    env_.services.RunModalDialog(window_, LanguageDialogTemplate(), dialog);
}

void MainWindow::SwitchLanguage(Language language) {
    // A setting file that cannot be written is passed over without a message.
    static_cast<void>(WriteFileAtomically(env_.settingFile, SettingFileBytes(language)));

    const int tab = CurrentTab() & 0xFF;
    const std::uint8_t record = page_.page != nullptr ? page_.page->RecordListSelection() : 0;
    StorePage(record);

    // The language comes from the file just written. If it could not be written, the earlier file
    // (or the system language) decides, so the displayed language does not change.
    ChooseLanguage(env_.systemLanguage, SettingFileAtPath(env_.settingFile));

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
