/*
 * Ids of the firmware progress dialog and its bar, percentage text and Cancel button, and its
 * template accessor.
 */
#pragma once

// The firmware upgrade's progress window.

#include "ui/templates/template_types.h"

namespace korvan {

inline constexpr int kFirmwareProgressDialogId = 126;
inline constexpr int kFirmwareProgressBarId = 1000;
inline constexpr int kFirmwarePercentTextId = 1001;
inline constexpr int kFirmwareCancelId = 1003;

const DialogTemplate& FirmwareProgressTemplate();

}  // namespace korvan
