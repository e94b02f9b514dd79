#pragma once

// Turns a dialog table into the in-memory DLGTEMPLATEEX that the Indirect dialog functions take,
// so the Windows front end builds its windows from the same tables as every other host.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/templates/template_types.h"

namespace korvan {

// Window styles of a dialog and of its controls as the template gives them. A page (a child dialog)
// has no default button: Enter there is its window's, so its buttons are all plain ones.
DWORD Win32DialogStyle(const DialogTemplate& dialog);
DWORD Win32ControlStyle(const ControlTemplate& control, bool inPage = false);

// The window class of a control: one of the predefined atoms (0x0080 button .. 0x0085 combo box), or
// nullptr with the class name in `name` for the common controls.
WORD Win32ClassAtom(ControlClass kind);
const wchar_t* Win32ClassName(ControlClass kind);

// A DLGTEMPLATEEX with its DLGITEMTEMPLATEEX items, DWORD-aligned as the dialog manager requires;
// the items are the controls in Win32ZOrder.
class DialogTemplateBuffer {
  public:
    explicit DialogTemplateBuffer(const DialogTemplate& dialog);

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(words_.data()); }
    std::size_t Size() const { return size_; }

  private:
    std::vector<DWORD> words_;
    std::size_t size_ = 0;
};

}  // namespace korvan
