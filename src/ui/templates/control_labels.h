#pragma once

// Which control of a dialog names another for a screen reader. A field (edit, drop-down list, list,
// time picker, up-down) has no text of its own that describes it: it takes its name from the label
// that precedes it in the template, as the Windows accessibility layer names it by the static text
// before it in z-order. Buttons, check boxes and radio buttons name themselves.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "ui/templates/template_types.h"

namespace korvan {

// True for the controls a screen reader needs a name for but that show no text of their own.
bool IsNamedByLabel(ControlClass kind);

// The index of the control whose text names control `index` of `dialog`: the nearest text label
// before it (a static text, or the check box, radio button or group box whose row or frame it
// belongs to), passing over other fields. Nothing when no such control precedes it.
std::optional<std::size_t> LabelIndex(const DialogTemplate& dialog, std::size_t index);

// The rule by which Windows names a field from the window before it: walking back in z-order over
// hidden windows and over windows that are neither a tab stop nor the start of a group, the first
// visible static text names the field. A tab stop, a group start or a non-text static before that
// leaves the field unnamed. Returns the label's index in `controls`.
std::optional<std::size_t> Win32LabelIndex(std::span<const ControlTemplate> controls, std::size_t index);

// Ids of the zero-size labels that carry a field's name on Windows: kNameCarrierIdBase plus the
// field's index in its template, above every control id of the templates and below IDC_STATIC.
inline constexpr int kNameCarrierIdBase = 0xE000;
constexpr bool IsNameCarrier(int id) {
    return id >= kNameCarrierIdBase && id < 0xFFFF;
}

// A dialog's controls in the order Windows creates them, which is their z-order and tab order: the
// template's, and just before each field the Windows rule would leave unnamed, a visible label of no
// size at the field's corner (nothing shows, nothing moves, no tab stop is added) with the text of
// the field's label (LabelIndex); a field without a label (a page's record list, the password
// entry's edit) is named by its window: the page's tab or the dialog's title, which the host fills in. An up-down is named
// through the edit before it, which it must follow to take it as its buddy.
std::vector<ControlTemplate> Win32ZOrder(const DialogTemplate& dialog);

}  // namespace korvan
