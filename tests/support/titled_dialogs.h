#pragma once

// Every dialog with the text its procedure puts in its title bar: the title tests of both front ends
// open each of them in every language.

#include <array>

#include "text/catalogue_ids.h"
#include "ui/templates/device_templates.h"
#include "ui/templates/firmware_templates.h"
#include "ui/templates/service_templates.h"
#include "ui/templates/templates.h"

namespace korvan {

struct TitledDialog {
    const char* name;
    const DialogTemplate& (*layout)();
    TextId title;
};

inline const std::array<TitledDialog, 9> kTitledDialogs = {{
    {"main window", MainWindowTemplate, APP_CAPTION},
    {"password entry", PasswordEntryTemplate, TITLE_PASSWORD_ENTRY},
    {"password change", PasswordChangeTemplate, TITLE_PASSWORD_CHANGE},
    {"firmware progress", FirmwareProgressTemplate, TITLE_FW_UPGRADE},
    {"SIM card", SimCardTemplate, TITLE_SIM_REPLACE},
    {"diagnostics", DiagnosticsTemplate, MENU_DIAGNOSTICS},
    {"about", AboutTemplate, APP_CAPTION},
    {"detector search", DetectorSearchTemplate, TITLE_DETECTOR_SEARCH},
    {"language", LanguageDialogTemplate, TITLE_SELECT_LANGUAGE},
}};

}  // namespace korvan
