#pragma once

// The service commands after their common first steps (re-open, not-connected warning, password
// gate, which the device-commands controller does): SIM card replacement, diagnostics, the version
// query with the About window, the RF detector search and the Tavrel assignment.

#include <functional>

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
    // Runs one short conversation with the gateway as one device command (the controller runs it
    // off the user-interface thread); empty: in place.
    std::function<void(const std::function<void()>&)> converse;
};

// The sign-off request, then the SIM window once the gateway has accepted it. The gateway is held.
void ReplaceSimCard(ServiceContext& context);

// The diagnostics window; its polls re-open the gateway themselves.
void RunDiagnostics(ServiceContext& context);

// The gateway's name and firmware version, then the About window. Without a gateway (after the
// not-connected warning) the window shows dashes in place of them.
void QueryVersionAndShowAbout(ServiceContext& context, bool gatewayPresent);

// The detector search of RF input k on the held gateway (password gate passed); the page shows the
// record again afterwards.
void SearchDetector(ServiceContext& context, ConfigImage& image, int k, DialogHost* page);

// Re-opens the gateway and sends Tavrel action t (0..9); every message is owned by `page`.
void AssignTavrel(ServiceContext& context, int t, DialogHost* page);

}  // namespace korvan
