#pragma once

// The windows of the service commands: SIM card replacement, diagnostics, the About window and the
// RF detector search.

#include <span>

#include "ui/templates/template_types.h"

namespace korvan {

inline constexpr int kDetectorSearchDialogId = 110;
inline constexpr int kSimCardDialogId = 123;
inline constexpr int kAboutDialogId = 128;
inline constexpr int kDiagnosticsDialogId = 160;

// SIM card replacement: the stage text and the one button whose meaning follows the stage.
inline constexpr int kSimStageTextId = 1004;
inline constexpr int kSimButtonId = 1000;

// Diagnostics: labels (and the IMEI) on the left, values on the right, OK below.
inline constexpr int kDiagnosticsLabelsId = 1004;
inline constexpr int kDiagnosticsValuesId = 1001;
inline constexpr int kDiagnosticsOkId = 1000;

// About window.
inline constexpr int kAboutBannerId = 1000;
inline constexpr int kAboutMakerLinkId = 1001;
inline constexpr int kAboutVersionTextId = 1004;
inline constexpr int kAboutBannerBitmapId = 133;  // 185 x 71 pixels
inline constexpr int kAboutSideBitmapId = 134;    // 144 x 228 pixels

// RF detector search: the text and Cancel (IDCANCEL).
inline constexpr int kSearchTextId = 1004;

// Window timer of the dialogs that poll.
inline constexpr int kPollTimerId = 1;

const DialogTemplate& SimCardTemplate();
const DialogTemplate& DiagnosticsTemplate();
const DialogTemplate& AboutTemplate();
const DialogTemplate& DetectorSearchTemplate();
// The four above, for the index of all tables.
std::span<const DialogTemplate* const> ServiceDialogTemplates();

}  // namespace korvan
