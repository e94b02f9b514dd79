#pragma once

// The device commands of the main window and of the pages that talk to the gateway: what every
// command does before its conversation (re-open the gateway and warn when it is absent, check the
// version, ask for the password), running the conversation of the ops layer without freezing the
// window, and the message that tells the user how it ended.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "link/report_link.h"
#include "ops/firmware.h"
#include "text/catalogue_ids.h"
#include "ui/ui_services.h"

namespace korvan {

class MainWindow;
class DialogHost;

class DeviceController {
  public:
    explicit DeviceController(MainWindow& window);
    ~DeviceController();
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
    // Page 5: the search for the sensor of RF input k (0..9), in a modal window owned by `page`
    // (nullptr: the main window). The page has re-opened the gateway (Reopen) and passed the
    // password gate (PasswordGate) before. Afterwards RF input k holds the found address and suffix
    // with its sensor type kept, or sensor type 0 and its NC bits set; the page applies its NC rule
    // and shows the record again.
    void RfDetectorSearch(int k, DialogHost* page = nullptr);
    // Page 9: re-opens the gateway and sends Tavrel action t (0..9, the selection of the page's
    // list); the messages are owned by `page` (nullptr: the main window). Nothing in the image
    // changes.
    void TavrelAssignment(int t, DialogHost* page = nullptr);

    // ---- Steps the commands are built from
    // Closes the held device and looks for the gateway afresh; warns "not connected" when absent.
    bool Reopen();
    // True when the session is unlocked, after asking for the password (dialog 119) if needed.
    bool PasswordGate();
    // Runs one conversation with the gateway as one device command, on a thread of its own while
    // the window keeps painting and takes no input. `owner` is the window that stays disabled.
    void RunOperation(DialogHost* owner, const std::function<void()>& work);
    // True while a conversation runs: the main window may not close then.
    bool Busy() const { return busy_; }
    // Ends the session: SessionAuthorized is cleared and the password leaves the output report.
    void EndSession();

    // A message box with the language caption.
    MessageAnswer ShowMessage(DialogHost* owner, TextId text, MessageIcon icon);

    MainWindow& Window() const { return window_; }
    ReportLink& Link() const;

  private:
    struct ServiceContext MakeServiceContext();
    // After a conversation: a session that is not (or no longer) unlocked keeps no password.
    void ForgetPasswordUnlessAuthorized();
    // The upload on its own thread under the progress window; returns once the thread is joined.
    UploadResult RunUpload(const FirmwareImage& image);

    MainWindow& window_;
    bool busy_ = false;
    // The firmware file chosen last, offered again by the next file dialog.
    std::filesystem::path lastFirmwareFile_;
};

}  // namespace korvan
