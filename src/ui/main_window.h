#pragma once

// The main window: the menu, the tab control with the ten pages, and the state every command shares.
// It decides for each command whether the gateway must be present, of the right version and unlocked.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "link/discovery.h"
#include "link/hid_device.h"
#include "link/report_link.h"
#include "model/config_image.h"
#include "model/gsm_file.h"
#include "ui/clock.h"
#include "ui/dialog_host.h"
#include "ui/dialog_procedure.h"
#include "text/catalogue.h"
#include "ui/device_commands.h"
#include "ui/pages/page_table.h"
#include "ui/ui_services.h"

namespace korvan {

class MainWindow;
class DeviceController;

// The worker threads' "communication failed" message: posted to the user-interface thread and
// shown there, owned by the main window while it is open.
class LinkMessageBoxes : public LinkMessageSink {
  public:
    explicit LinkMessageBoxes(UiServices& services) : services_(services) {}
    void ShowLinkMessage(LinkMessage message) override;
    // User-interface thread only.
    void SetOwner(DialogHost* owner) { owner_ = owner; }

  private:
    UiServices& services_;
    DialogHost* owner_ = nullptr;
};

// Everything the main window works with besides the image. All of it outlives the main window.
struct MainWindowEnvironment {
    UiServices& services;
    ReportLink& link;
    HidEnumerator& enumerator;
    const SystemLanguageProvider& systemLanguage;
    const Clock& clock;
    // The language setting file, read at start and written by the language dialog.
    std::filesystem::path settingFile = kSettingFileName;
    LinkMessageBoxes* linkMessages = nullptr;
    DiscoveryStreams discoveryStreams = {};
    // A configuration file named when the tool was started (a double-click on a .gsm file), read at
    // start as File > Read from file reads it; empty: start with the defaults.
    std::filesystem::path openFile = {};
    // Builds the page of a PageIndex; CreatePage unless a test supplies its own pages.
    std::function<PageInstance(int pageIndex, PageContext& context)> pageFactory = CreatePage;
};

// PageBackgroundBrush: the colour of every page (white).
inline constexpr std::uint32_t kPageBackgroundColour = 0xFFFFFF;

class MainWindow : public DialogProcedure, public DeviceCommandWindow {
  public:
    MainWindow(MainWindowEnvironment& environment, ConfigImage& image);
    ~MainWindow() override;

    // OnInitMainWindow.
    bool OnInit(DialogHost& host) override;
    bool OnCommand(int controlId, int notifyCode) override;
    // OnTabChanged on the tab control's selection change.
    bool OnNotify(int controlId, int notifyCode) override;
    // OnCloseRequest: asks "Close application?"; Yes ends the window with 0.
    bool OnClose() override;
    bool OnDeviceChange() override;
    void OnDestroy() override;

    // Destroys the visible page (which stores its record) and creates the page of `pageIndex`;
    // an index outside 0..9 does nothing.
    void ShowPage(int pageIndex);
    void RefreshMenuTexts();
    void RefreshTabTexts();

    // StorePage and LoadPage of the visible page.
    void StorePage(std::uint8_t record);
    void LoadPage(std::uint8_t record);
    // Before saving or writing: stores the visible record, shows it again, and validates the whole
    // image. False, after the failing rule's message, when the image may not leave the tool.
    bool StoreReloadAndValidate() override;
    // After New or a read: shows the record selected in the page's record list from the image,
    // without storing the page first.
    void ReloadPage() override;

    // Closes the held device and looks for the gateway afresh; shows "not connected" when it is absent
    // (unless `warnIfAbsent` is false). True when the gateway is held.
    bool ReopenGateway(bool warnIfAbsent = true);
    // True when the session is unlocked, after asking for the password (dialog 119) if needed. The
    // dialog only keeps what was typed: the gateway's answer to the next protected request decides.
    bool PasswordGate();

    // A message box with the language caption, owned by this window.
    MessageAnswer ShowMessage(TextId text, MessageIcon icon, MessageButtons buttons = MessageButtons::Ok);

    // The File commands.
    void NewConfiguration();
    void ReadFromFile();
    bool ReadFile(const std::filesystem::path& path);
    void ReadStartFile();
    void ShowFileReadFailed(const std::filesystem::path& path, FileResult result);
    void SaveInFile();

    void RunLanguageDialog();
    // The language dialog's OK: remembers the language in the setting file, refills the catalogue,
    // refreshes menu, title and tabs, and shows the visible page again with the same record.
    void SwitchLanguage(Language language);

    DialogHost* Host() const override { return window_; }
    UiServices& Services() const override { return env_.services; }
    ReportLink& Link() const override { return env_.link; }
    HidEnumerator& Enumerator() const override { return env_.enumerator; }
    DiscoveryStreams Streams() const override { return env_.discoveryStreams; }
    DeviceController& Devices() const { return *devices_; }
    ConfigImage& Image() const override { return image_; }
    int CurrentTab() const;
    int VisiblePageIndex() const { return pageIndex_; }
    Page* VisiblePage() const { return page_.page.get(); }
    std::uint8_t SelectedRecord() const { return selectedRecord_; }

  private:
    // Looks for the gateway once and closes what it opened (start-up and device change); the held
    // device is left alone.
    ReopenResult ProbeGateway();
    void ShowNotConnected(bool accessDenied);
    void DestroyVisiblePage();

    MainWindowEnvironment& env_;
    ConfigImage& image_;
    DialogHost* window_ = nullptr;
    std::uint8_t selectedRecord_ = 0;  // SelectedRecord
    std::unique_ptr<DeviceController> devices_;
    PageContext pageContext_;
    PageInstance page_;
    DialogHost* pageHost_ = nullptr;
    int pageIndex_ = -1;
    // The name chosen in the last open-file dialog, offered again by the next one.
    std::filesystem::path lastReadFile_;
};

}  // namespace korvan
