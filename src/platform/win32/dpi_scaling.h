#pragma once

// Sizes at a monitor's DPI. The tool is per-monitor DPI aware: Windows lays its dialogs out from
// their templates at the monitor's DPI (the template's font size is in points), and the tool scales
// what it draws or loads itself: fonts, pictures and icons.

#include <windows.h>

#include "ui/templates/template_types.h"

namespace korvan {

inline constexpr int kBaseDpi = 96;  // 100 %

// A length in pixels at 96 DPI, at `dpi`.
int ScaleToDpi(int pixels, int dpi);
// A rectangle from one DPI to another (a window that moves to another monitor).
RECT ScaleRect(const RECT& rect, int fromDpi, int toDpi);
// The height of a font of `points` at `dpi`, as LOGFONT takes it (negative: the character height).
int FontHeightForDpi(int points, int dpi);
// A rectangle in dialog units in pixels, for the dialog font's average character width and height
// (the base units), as MapDialogRect computes it.
RECT DialogRectToPixels(const DialogRect& rect, int baseUnitX, int baseUnitY);

// The pictures come at 100, 150 and 200 %: the largest of those not above the monitor's scale, so a
// picture never outgrows the place the layout gives it.
int PictureScale(int dpi);
// The resource of a picture at a scale: its id at 100 %, id + 1000 at 150 %, id + 2000 at 200 %.
int PictureResourceId(int id, int scale);

// The DPI of the monitor a window is on (the system's before Windows 10).
int WindowDpi(HWND window);
// A system metric (SM_CXICON...) at a DPI.
int SystemMetricForDpi(int index, int dpi);

}  // namespace korvan
