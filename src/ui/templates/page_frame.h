#pragma once

#include <span>

#include "ui/templates/template_types.h"

namespace korvan {

// Every page is a visible child dialog of 451 x 230 dialog units at (1, 13) inside the tab control.
inline constexpr DialogRect kPageRect = {1, 13, 451, 230};

constexpr DialogTemplate PageFrame(int resourceId, std::span<const ControlTemplate> controls) {
    return DialogTemplate{resourceId, u"", kPageRect, u"Ms Shell Dlg", 8, kDialogChild | kDialogVisible,
                          controls};
}

}  // namespace korvan
