#pragma once

// Which control of a dialog names another for a screen reader. A field (edit, drop-down list, list,
// time picker, up-down) has no text of its own that describes it: it takes its name from the label
// that precedes it in the template, as the Windows accessibility layer names it by the static text
// before it in z-order. Buttons, check boxes and radio buttons name themselves.

#include <cstddef>
#include <optional>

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
// leaves the field unnamed. Returns the label's index.
std::optional<std::size_t> Win32LabelIndex(const DialogTemplate& dialog, std::size_t index);

}  // namespace korvan
