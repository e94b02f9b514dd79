// The main window, its menu, the language dialog and the index of all tables.

#include "ui/templates/templates.h"

#include <array>
#include <vector>

#include "ui/templates/device_templates.h"
#include "ui/templates/firmware_templates.h"
#include "ui/templates/io_pages.h"
#include "ui/templates/links_page.h"
#include "ui/templates/rf_inputs_page.h"
#include "ui/templates/page_frame.h"
#include "ui/templates/service_templates.h"

namespace korvan {
namespace {

using C = ControlClass;

// ---- Main window: the tab control that holds the pages.
constexpr std::array<ControlTemplate, 1> kMainWindowControls = {{
    {kTabControlId, C::Tab, u"", {5, 5, 455, 245}, kTabStop},
}};

// The main window's only control is the tab control kTabControlId, which is the control that child
// pages are created inside.
constexpr DialogTemplate kMainWindow{
    kMainWindowDialogId,
    u"Varnel",
    {6, 5, 466, 270},
    u"Tahoma",
    8,
    kDialogCaption | kDialogSysMenu | kDialogMinimize | kDialogCentered | kDialogVisible,
    kMainWindowControls};

// ---- Menu bar: File, Korvan, About. The texts are replaced from the catalogue.
constexpr std::array<MenuItemTemplate, 4> kFileItems = {{
    {kCmdNew, u"New"},
    {kCmdReadFile, u"Read from file"},
    {kCmdSaveFile, u"Save in file "},
    {kCmdEnd, u"End"},
}};
constexpr std::array<MenuItemTemplate, 6> kDeviceItems = {{
    {kCmdReadDevice, u"Read configuration from \"Korvan\""},
    {kCmdWriteDevice, u"Write configuration to \"Korvan\""},
    {kCmdChangePassword, u"Change password"},
    {kCmdReplaceSim, u"Replace SIM card"},
    {kCmdDiagnostics, u"Diagnostics"},
    {kCmdUpgradeFirmware, u"Upgrade firmware"},
}};
constexpr std::array<MenuItemTemplate, 2> kAboutItems = {{
    {kCmdChangeLanguage, u"Change language"},
    {kCmdVersion, u"Version"},
}};
// The menu bar shows the popups in this array's order, and each popup takes its items from the
// array named beside it.
constexpr std::array<MenuPopupTemplate, 3> kMainMenuPopups = {{
    {u"File", kFileItems},
    {u"Korvan", kDeviceItems},
    {u"About", kAboutItems},
}};
// This is the only menu. FindMenuTemplate returns it for kMainMenuId and returns nullptr for every
// other id.
constexpr MenuTemplate kMainMenu{kMainMenuId, kMainMenuPopups};

// ---- Language dialog: eight radio buttons, each with its flag on the left, then OK and Cancel.
// The order on screen is the order of the language table; the flags are 30 x 20 pixels.
struct LanguageRow {
    // The control id of the row's radio button.
    int radioId;
    // This value goes into the last field of the static bitmap control built for the row.
    int flagId;
};
// Row i is drawn at y = 8 + 18 * i. For example, the last row (i = 7) sits at y = 134, so its
// radio button ends at 145, above the buttons at 152.
constexpr std::array<LanguageRow, 8> kLanguageRows = {{
    {1010, 148},   // English
    {1011, 146},   // Czech
    {1012, 158},   // Slovak
    {1013, 152},   // Polish
    {1014, 154},   // Romanian
    {1015, 156},   // Russian
    {1016, 150},   // Hungarian
    {40000, 162},  // Spanish
}};

// The function builds two controls for each row, a flag bitmap and then a radio button, and adds
// OK and Cancel after them. That gives 8 * 2 + 2 = 18, which must equal the array's size. For
// example, row i = 3 gets its bitmap at (12, 62) and its radio button at (40, 63).
constexpr std::array<ControlTemplate, 18> MakeLanguageControls() {
    std::array<ControlTemplate, 18> c{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < kLanguageRows.size(); ++i) {
        const int y = 8 + static_cast<int>(i) * 18;
        // Id -1 leaves the bitmap without an id of its own.
        c[n++] = {-1, C::StaticBitmap, u"", {12, y, 20, 12}, kStyleNone, kLanguageRows[i].flagId};
        c[n++] = {kLanguageRows[i].radioId,
                  C::RadioButton,
                  u"Language",
                  {40, y + 1, 96, 10},
                  i == 0 ? (kGroupStart | kTabStop) : kStyleNone};
    }
    c[n++] = {kLanguageOkId, C::DefPushButton, u"OK", {18, 152, 50, 14}, kGroupStart | kTabStop};
    c[n++] = {kLanguageCancelId, C::PushButton, u"Cancel", {78, 152, 50, 14}, kTabStop};
    // This check is evaluated in a constant expression, so reaching the throw makes the
    // initialisation of kLanguageControls fail to compile instead of failing at run time.
    if (n != c.size()) {
        throw "the control count of the language dialog does not match its table";  // compile-time error
    }
    return c;
}
// Declaring this constexpr forces MakeLanguageControls to run at compile time, which is what turns
// its count check into a build error.
constexpr auto kLanguageControls = MakeLanguageControls();

constexpr DialogTemplate kLanguageDialog{
    kLanguageDialogId,
    u"Select language",
    {0, 0, 146, 174},
    u"Ms Shell Dlg",
    8,
    kDialogCaption | kDialogSysMenu | kDialogModalFrame | kDialogCentered | kDialogVisible,
    kLanguageControls};

// ---- Pages 5 to 9: their frames; the pages' own controls join these tables as the pages are built.

}  // namespace

const DialogTemplate& MainWindowTemplate() {
    return kMainWindow;
}
const DialogTemplate& LanguageDialogTemplate() {
    return kLanguageDialog;
}
const MenuTemplate& MainMenuTemplate() {
    return kMainMenu;
}

// The list is built once, on the first call, as a function-local static. It holds the window and
// page tables first, then the device dialogs, the firmware progress dialog and the service
// dialogs, in that order.
std::span<const DialogTemplate* const> AllDialogTemplates() {
    static const std::vector<const DialogTemplate*> all = [] {
        std::vector<const DialogTemplate*> list(WindowAndPageTemplates().begin(), WindowAndPageTemplates().end());
        for (const DialogTemplate* t : DeviceDialogTemplates()) {
            list.push_back(t);
        }
        list.push_back(&FirmwareProgressTemplate());
        for (const DialogTemplate* t : ServiceDialogTemplates()) {
            list.push_back(t);
        }
        return list;
    }();
    return all;
}

// The 12 entries are the main window, ten pages and the language dialog.
std::span<const DialogTemplate* const> WindowAndPageTemplates() {
    static const std::array<const DialogTemplate*, 12> all = {&kMainWindow,
                                                              &IncomingNumbersTemplate(),
                                                              &OutgoingNumbersTemplate(),
                                                              &RelayPageTemplate(),
                                                              &InputsPageTemplate(),
                                                              &RfOutputsPageTemplate(),
                                                              &RfInputsPageTemplate(),
                                                              &LinksPageTemplate(),
                                                              &StatusReportingTemplate(),
                                                              &ArmDisarmTemplate(),
                                                              &TavrelActionsTemplate(),
                                                              &kLanguageDialog};
    return all;
}

// This is a linear search in the order of AllDialogTemplates. If two tables share an id, the
// earlier one is returned. For example, 121 finds kLanguageDialog, and an id that no table has
// yields nullptr.
const DialogTemplate* FindDialogTemplate(int resourceId) {
    for (const DialogTemplate* t : AllDialogTemplates()) {
        if (t->resourceId == resourceId) {
            return t;
        }
    }
    return nullptr;
}

const MenuTemplate* FindMenuTemplate(int resourceId) {
    return resourceId == kMainMenuId ? &kMainMenu : nullptr;
}

}  // namespace korvan
