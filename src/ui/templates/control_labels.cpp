/*
 * Decides which control names a field, by two rules. LabelIndex gives the template's label: the
 * nearest preceding text, check box, radio button or group box. Win32LabelIndex gives the Windows
 * rule, walking back in z-order. Win32ZOrder builds the creation order and checks each field
 * against the Windows rule using only the controls created so far. A field that rule would leave
 * unnamed gets a zero-size static, carrying its template label's text, inserted just before it.
 */
#include "ui/templates/control_labels.h"

namespace korvan {

namespace {

// Etched lines and web links are statics too, but their text does not name a field.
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
    // Counts down from index - 1 to 0; the i-- > 0 test stops before the unsigned index wraps, and
    // index 0 yields nothing.
    for (std::size_t i = index; i-- > 0;) {
        const ControlTemplate& c = dialog.controls[i];
        if (IsTextLabel(c) || c.kind == ControlClass::CheckBox || c.kind == ControlClass::RadioButton ||
            c.kind == ControlClass::GroupBox) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> Win32LabelIndex(std::span<const ControlTemplate> controls, std::size_t index) {
    for (std::size_t i = index; i-- > 0;) {
        const ControlTemplate& c = controls[i];
        if (c.Has(kInitiallyHidden)) {
            continue;
        }
        // A static that is not a text label, such as a bitmap or an etched line, stops the walk
        // with no name.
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

std::vector<ControlTemplate> Win32ZOrder(const DialogTemplate& dialog) {
    std::vector<ControlTemplate> order;
    order.reserve(dialog.controls.size());
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
        const ControlTemplate& c = dialog.controls[i];
        // An up-down gets no carrier: a carrier placed before it would sit between it and the edit
        // it must follow.
        if (IsNamedByLabel(c.kind) && c.kind != ControlClass::UpDown) {
            // Would the field be named with the controls created so far and itself?
            order.push_back(c);
            // The field is pushed for a moment so that the walk starts at its own slot in the
            // order built so far.
            const bool named = Win32LabelIndex(order, order.size() - 1).has_value();
            order.pop_back();
            if (!named) {
                const std::optional<std::size_t> label = LabelIndex(dialog, i);
                ControlTemplate carrier;
                // For example, a field at template index 5 gets the carrier id 0xE005.
                carrier.id = kNameCarrierIdBase + static_cast<int>(i);
                carrier.kind = ControlClass::Static;
                carrier.text = label ? dialog.controls[*label].text : std::u16string_view();
                carrier.rect = {c.rect.x, c.rect.y, 0, 0};
                order.push_back(carrier);
            }
        }
        order.push_back(c);
    }
    return order;
}

}  // namespace korvan
