#pragma once

// The device commands of the main window and of the pages that talk to the gateway: what every
// command does before its conversation (re-open the gateway and warn when it is absent, check the
// version, ask for the password), running the conversation of the ops layer without freezing the
// window, and the message that tells the user how it ended.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "link/discovery.h"
#include "link/report_link.h"
#include "model/config_image.h"
#include "ops/firmware.h"
#include "text/catalogue_ids.h"
#include "ui/pages/page.h"
#include "ui/ui_services.h"

namespace korvan {

class DialogHost;
struct ServiceContext;

// What the device commands need of the main window.
class DeviceCommandWindow {
  public:
    virtual ~DeviceCommandWindow() = default;
    // The main window: owner of the commands' windows and messages.
    virtual DialogHost* Host() const = 0;
    virtual UiServices& Services() const = 0;
    virtual ReportLink& Link() const = 0;
    virtual HidEnumerator& Enumerator() const = 0;
    // Where discovery writes its diagnostic lines.
    virtual DiscoveryStreams Streams() const = 0;
    virtual ConfigImage& Image() const = 0;
    // Before a write: stores the visible record, shows it again and validates the whole image;
    // false, after the failing rule's message, when the image may not leave the tool.
    virtual bool StoreReloadAndValidate() = 0;
    // After a read: shows the selected record from the image.
    virtual void ReloadPage() = 0;
};

// The window's side of the device commands: the device-command runner carries each one out, and
// this controller turns its questions and outcomes into dialogs and message boxes.
class DeviceController : public PageDeviceCommands {
  public:
    explicit DeviceController(DeviceCommandWindow& window);
    ~DeviceController() override;
    DeviceController(const DeviceController&) = delete;
    DeviceController& operator=(const DeviceController&) = delete;

    // A command of the "Korvan" or "About" menu that talks to the gateway; false for other ids.
    bool OnMenuCommand(int commandId);

    // The menu commands.
    void ReadConfiguration();   // "Read configuration from "Korvan""
    void WriteConfiguration();  // "Write configuration to "Korvan""
    void ChangePassword();      // "Change password"
    void UpgradeFirmware();     // "Upgrade firmware" (firmware_command.cpp)
    void QueryVersion();        // "Version": the About window, with dashes when no gateway is found
    void ReplaceSim();          // "Replace SIM card"
    void Diagnostics();         // "Diagnostics"

    // ---- Commands of the pages
    bool SearchDetector(DialogHost& page, int k) override;
    void AssignTavrel(DialogHost& page, int t) override;
    // Page 5: the search for the sensor of RF input k (0..9), in a modal window owned by `page`
    // (nullptr: the main window), once the gateway is open and the password gate passed.
    // Afterwards RF input k holds the found address and suffix with its sensor type kept, or sensor
    // type 0 and its NC bits set; the page applies its NC rule and shows the record again.
    void RfDetectorSearch(int k, DialogHost* page = nullptr);

    // ---- Steps the commands are built from
    // True when the session is unlocked, after asking for the password (dialog 119) if needed.
    bool PasswordGate();
    // Runs one conversation with the gateway on a thread of its own while the window keeps painting
    // and takes no input. `owner` is the window that stays disabled.
    void Converse(DialogHost* owner, const std::function<void()>& conversation);
    // True while a conversation runs: the main window may not close then.
    bool Busy() const { return busy_; }
    // Ends the session: SessionAuthorized is cleared and the password leaves the output report.
    void EndSession();

    // A message box with the language caption.
    MessageAnswer ShowMessage(DialogHost* owner, TextId text, MessageIcon icon);

    ReportLink& Link() const;

    // The window's side of a command: its messages and conversations owned by `owner` (nullptr:
    // the main window).
    ServiceContext MakeServiceContext(DialogHost* owner = nullptr);

  private:
    // Watches the upload under the progress window; true when the user cancelled it there.
    bool WatchUpload(UploadThread& upload);

    DeviceCommandWindow& window_;
    bool busy_ = false;
    // The firmware file chosen last, offered again by the next file dialog.
    std::filesystem::path lastFirmwareFile_;
};

}  // namespace korvan
