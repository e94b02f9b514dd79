/*
 * Converts lengths, rectangles and font heights from one DPI to another with MulDiv, which rounds
 * to the nearest integer. It picks the picture scale and that scale's resource id. It asks user32
 * for a window's DPI and for DPI-specific metrics where those functions exist, and otherwise falls
 * back to the screen's LOGPIXELSY.
 */
#include "platform/win32/dpi_scaling.h"

namespace korvan {

namespace {

// Functions of Windows 10 looked up at run time, so the tool still starts on older systems.
template <class F>
F User32Function(const char* name) {
    // A missing export gives nullptr, which each caller checks before calling through it.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

int SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : kBaseDpi;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    // No screen DC, or a reading of zero, gives 96 rather than a divisor of zero later.
    return dpi > 0 ? dpi : kBaseDpi;
}

}  // namespace

int ScaleToDpi(int pixels, int dpi) {
    return MulDiv(pixels, dpi, kBaseDpi);
}

RECT ScaleRect(const RECT& rect, int fromDpi, int toDpi) {
    return RECT{MulDiv(rect.left, toDpi, fromDpi), MulDiv(rect.top, toDpi, fromDpi),
                MulDiv(rect.right, toDpi, fromDpi), MulDiv(rect.bottom, toDpi, fromDpi)};
}

int FontHeightForDpi(int points, int dpi) {
    // For example, 9 points at 144 DPI gives -MulDiv(9, 144, 72) = -18.
    return -MulDiv(points, dpi, 72);
}

RECT DialogRectToPixels(const DialogRect& rect, int baseUnitX, int baseUnitY) {
    const int right = rect.x + rect.width;
    const int bottom = rect.y + rect.height;
    // The far edges are summed before scaling, so the width rounds only once: x 10 and width 50 at
    // base unit 7 give left 18 and right MulDiv(60, 7, 4) = 105.
    return RECT{MulDiv(rect.x, baseUnitX, 4), MulDiv(rect.y, baseUnitY, 8), MulDiv(right, baseUnitX, 4),
                MulDiv(bottom, baseUnitY, 8)};
}

int PictureScale(int dpi) {
    if (dpi >= 2 * kBaseDpi) {
        return 200;
    }
    // 120 DPI (125 %) stays at 100; 144 gives 150.
    if (dpi >= kBaseDpi * 3 / 2) {
        return 150;
    }
    return 100;
}

int PictureResourceId(int id, int scale) {
    return scale >= 200 ? id + 2000 : scale >= 150 ? id + 1000 : id;
}

int WindowDpi(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Looked up once per process; the static keeps the pointer, null included.
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow != nullptr && window != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi > 0) {
            return static_cast<int>(dpi);
        }
    }
    return SystemDpi();
}

int SystemMetricForDpi(int index, int dpi) {
    using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
    static const auto forDpi = User32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
    if (forDpi != nullptr) {
        return forDpi(index, static_cast<UINT>(dpi));
    }
    // The metric at system DPI, scaled proportionally: 32 at 96 becomes 48 at 144.
    return MulDiv(GetSystemMetrics(index), dpi, SystemDpi());
}

}  // namespace korvan
