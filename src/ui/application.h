#pragma once

// The single entry of the tool that both front ends call from their main(): chooses the language,
// creates the default image and the device link, and runs the main window until the user closes it.

#include <filesystem>

#include "link/hid_device.h"
#include "link/report_link.h"
#include "text/catalogue.h"
#include "ui/main_window.h"
#include "ui/ui_services.h"

namespace korvan {

struct KorvanOptions {
    std::filesystem::path settingFile = kSettingFileName;
    LinkTimeouts timeouts = {};
    const Clock* clock = nullptr;  // nullptr: the system clock
    std::filesystem::path openFile = {};  // a configuration file to read at start (none: the defaults)
};

// Start: returns the main window's result (0 after a normal close). The worker threads are stopped
// and joined before it returns.
int RunKorvan(UiServices& services, HidEnumerator& enumerator, const SystemLanguageProvider& systemLanguage,
              const KorvanOptions& options = {});

}  // namespace korvan
