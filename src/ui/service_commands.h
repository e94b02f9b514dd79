#pragma once

// The service commands after their common first steps (re-open, not-connected warning, password
// gate, which the device-commands controller does): SIM card replacement, diagnostics, the version
// query with the About window, the RF detector search and the Tavrel assignment.

#include <functional>

#include "commands/command_caller.h"
#include "commands/device_runner.h"
#include "link/discovery.h"
#include "link/report_link.h"
#include "model/config_image.h"
#include "ui/dialog_host.h"
#include "ui/ui_services.h"

namespace korvan {

struct ServiceContext {
    UiServices& services;
    ReportLink& link;
    HidEnumerator& enumerator;
    DiscoveryStreams streams;
    DialogHost* owner = nullptr;  // the main window: owner of the windows and messages
    // Runs one short conversation with the gateway (the controller runs it off the user-interface
    // thread while the window keeps painting); empty: in place. Marking the link's operation is
    // the conversation's own business.
    std::function<void(const std::function<void()>&)> converse;

    // The gateway as the device-command runner takes it.
    CommandDevice Device() const { return CommandDevice{link, enumerator, streams}; }
};

// The runner's questions as the window asks them: the password in the password entry dialog,
// conversations where the context runs them (off the user-interface thread), owned by `owner`.
// The commands that wait for the gateway in a window of their own answer the rest.
class WindowCaller : public CommandCaller {
  public:
    explicit WindowCaller(ServiceContext& context) : context_(context) {}
    bool AskPassword(std::u16string& password) override;
    bool Confirm(CommandStage /*stage*/) override { return false; }
    void ShowStage(CommandStage /*stage*/) override {}
    bool CancelRequested() override { return false; }
    void Converse(const std::function<void()>& conversation) override;

  protected:
    ServiceContext& context_;
};

// "not connected", with the hint on access rights when a gateway is there but may not be opened.
std::u16string NotConnectedText(bool accessDenied);

// Tells the user why a command did not reach the gateway (the not-connected warning with the
// access hint, the incompatible version); true when it did.
bool ShowCommandStart(ServiceContext& context, CommandStart start);

// The sign-off request, then the SIM window once the gateway has accepted it. The gateway is held.
void ReplaceSimCard(ServiceContext& context);

// The diagnostics window; its polls re-open the gateway themselves.
void RunDiagnostics(ServiceContext& context);

// Re-opens the gateway and asks for its name and firmware version, then shows the About window.
// Without a gateway (after the not-connected warning) the window shows dashes in place of them.
void QueryVersionAndShowAbout(ServiceContext& context);

// The detector search of RF input k on the held gateway (password gate passed); the page shows the
// record again afterwards.
void SearchDetector(ServiceContext& context, ConfigImage& image, int k, DialogHost* page);

// Re-opens the gateway and sends Tavrel action t (0..9); every message is owned by `page`.
void AssignTavrel(ServiceContext& context, int t, DialogHost* page);

}  // namespace korvan
