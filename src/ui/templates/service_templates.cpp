/*
 * Holds the layouts of four modal service windows as compile-time data: SIM card replacement,
 * diagnostics, the About window and the RF detector search. Each window has its own control table,
 * which a DialogTemplate wraps, and all four share the same styles and font. Control ids such as
 * 1004 repeat from one window to the next, since each id only has to be unique within its own
 * dialog. The accessors return references to these namespace-scope constants, and
 * ServiceDialogTemplates lists all four for code that walks every table.
 */
#include "ui/templates/service_templates.h"

#include <array>

#include "ui/dialog_host.h"

namespace korvan {
namespace {

using C = ControlClass;

// Unlike the tab pages, these windows have no kDialogChild: they get a title bar, a close box, a
// modal frame, and are centred.
constexpr std::uint32_t kModalStyles =
    kDialogCaption | kDialogSysMenu | kDialogModalFrame | kDialogCentered | kDialogVisible;

// ---- SIM card replacement (123)
constexpr std::array<ControlTemplate, 2> kSimCardControls = {{
    {kSimStageTextId, C::Static, u"Stage", {5, 34, 176, 37}, kAlignCenter | kMultiLine},
    {kSimButtonId, C::PushButton, u"Cancel", {69, 76, 50, 14}, kTabStop},
}};
// The single button is centred: 69 + 50 / 2 = 94, against half the width, 93.
constexpr DialogTemplate kSimCardDialog{
    kSimCardDialogId, u"Replace SIM card", {0, 0, 186, 95}, u"Ms Shell Dlg", 8, kModalStyles, kSimCardControls};

// ---- Diagnostics (160)
constexpr std::array<ControlTemplate, 3> kDiagnosticsControls = {{
    {kDiagnosticsLabelsId, C::Static, u"", {5, 5, 222, 89}, kMultiLine},
    {kDiagnosticsValuesId, C::Static, u"", {232, 5, 47, 90}, kMultiLine},
    {kDiagnosticsOkId, C::PushButton, u"OK", {113, 99, 50, 14}, kTabStop},
}};
// The labels span x 5 to 227 and the values x 232 to 279, side by side inside the 284-wide window.
constexpr DialogTemplate kDiagnosticsDialog{kDiagnosticsDialogId,      u"Diagnostics", {0, 0, 284, 121},
                                            u"Ms Shell Dlg",           8,              kModalStyles,
                                            kDiagnosticsControls};

// ---- About window (128): the pictures, the maker's link, the version lines and OK.
constexpr std::array<ControlTemplate, 5> kAboutControls = {{
    {kAboutBannerId, C::StaticBitmap, u"", {5, 8, 123, 44}, kStyleNone, kAboutBannerBitmapId},
    {-1, C::StaticBitmap, u"", {145, 8, 96, 140}, kStyleNone, kAboutSideBitmapId},
    {kAboutMakerLinkId, C::Static, u"Maker", {5, 57, 36, 12}, kWebLink | kTabStop},
    {kAboutVersionTextId, C::Static, u"", {5, 93, 123, 64}, kMultiLine},
    {kIdOk, C::DefPushButton, u"OK", {101, 162, 50, 14}, kTabStop},
}};
// OK is the default button, so Enter closes the window. The side picture has id -1 because no code
// addresses it.
constexpr DialogTemplate kAboutDialog{
    kAboutDialogId, u"Varnel", {0, 0, 257, 184}, u"Ms Shell Dlg", 8, kModalStyles, kAboutControls};

// ---- RF detector search (110): a centred text and Cancel under it.
constexpr std::array<ControlTemplate, 2> kDetectorSearchControls = {{
    {kSearchTextId, C::Static, u"Searching", {5, 14, 119, 24}, kAlignCenter | kMultiLine},
    {kIdCancel, C::DefPushButton, u"Cancel", {39, 48, 50, 14}, kTabStop},
}};
// Cancel is the default button here, so Enter cancels the search.
constexpr DialogTemplate kDetectorSearchDialog{kDetectorSearchDialogId, u"Search for detector",
                                               {0, 0, 129, 72},        u"Ms Shell Dlg",
                                               8,                      kModalStyles,
                                               kDetectorSearchControls};

}  // namespace

const DialogTemplate& SimCardTemplate() {
    return kSimCardDialog;
}
const DialogTemplate& DiagnosticsTemplate() {
    return kDiagnosticsDialog;
}
const DialogTemplate& AboutTemplate() {
    return kAboutDialog;
}
const DialogTemplate& DetectorSearchTemplate() {
    return kDetectorSearchDialog;
}

// The static array is built once, on the first call. It holds the addresses of the constants
// above, so the returned span stays valid for the whole run.
std::span<const DialogTemplate* const> ServiceDialogTemplates() {
    static const std::array<const DialogTemplate*, 4> all = {&kSimCardDialog, &kDiagnosticsDialog, &kAboutDialog,
                                                             &kDetectorSearchDialog};
    return all;
}

}  // namespace korvan
