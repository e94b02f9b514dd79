#include "ui/templates/firmware_templates.h"

#include <array>

namespace korvan {
namespace {

using C = ControlClass;

// The percentage above a bar across the width, Cancel below (not the default button: a stray Enter
// must not stop an upgrade). The button's caption is fixed; the title is set from the catalogue
// when the window opens.
constexpr std::array<ControlTemplate, 3> kFirmwareProgressControls = {{
    {kFirmwarePercentTextId, C::Static, u"", {7, 8, 172, 9}, kAlignCenter},
    {kFirmwareProgressBarId, C::Progress, u"", {7, 21, 172, 12}, kStyleNone},
    {kFirmwareCancelId, C::PushButton, u"Cancel", {68, 41, 50, 14}, kTabStop},
}};

constexpr DialogTemplate kFirmwareProgress{
    kFirmwareProgressDialogId,
    u"Firmware upgrade",
    {0, 0, 186, 62},
    u"Ms Shell Dlg",
    8,
    kDialogCaption | kDialogSysMenu | kDialogModalFrame | kDialogCentered | kDialogVisible,
    kFirmwareProgressControls};

}  // namespace

const DialogTemplate& FirmwareProgressTemplate() {
    return kFirmwareProgress;
}

}  // namespace korvan
