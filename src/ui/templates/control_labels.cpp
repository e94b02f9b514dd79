#include "ui/templates/control_labels.h"

namespace korvan {

namespace {

bool IsTextLabel(const ControlTemplate& c) {
    return c.kind == ControlClass::Static && !c.Has(kEtchedLine) && !c.Has(kWebLink);
}

}  // namespace

bool IsNamedByLabel(ControlClass kind) {
    switch (kind) {
        case ControlClass::Edit:
        case ControlClass::ComboDropDownList:
        case ControlClass::ListBox:
        case ControlClass::TimePicker:
        case ControlClass::UpDown:
            return true;
        default:
            return false;
    }
}

std::optional<std::size_t> LabelIndex(const DialogTemplate& dialog, std::size_t index) {
    for (std::size_t i = index; i-- > 0;) {
        const ControlTemplate& c = dialog.controls[i];
        if (IsTextLabel(c) || c.kind == ControlClass::CheckBox || c.kind == ControlClass::RadioButton ||
            c.kind == ControlClass::GroupBox) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> Win32LabelIndex(const DialogTemplate& dialog, std::size_t index) {
    for (std::size_t i = index; i-- > 0;) {
        const ControlTemplate& c = dialog.controls[i];
        if (c.Has(kInitiallyHidden)) {
            continue;
        }
        if (c.kind == ControlClass::Static || c.kind == ControlClass::StaticBitmap) {
            if (IsTextLabel(c)) {
                return i;
            }
            return std::nullopt;
        }
        if (c.Has(kTabStop) || c.Has(kGroupStart)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace korvan
