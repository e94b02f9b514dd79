// Every window's title shows in full in every language: the title's width in the caption font fits
// the window's caption area, what is left of the window's width beside the window icon, the caption
// boxes and the borders.

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <string>

#include "text/catalogue.h"
#include "support/titled_dialogs.h"
#include "win32_test_support.h"

namespace korvan {
namespace {

const auto& kDialogs = kTitledDialogs;

int CaptionTextWidth(HWND window) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const std::wstring title = test::TextOf(window);
    SIZE size{};
    HDC dc = GetDC(window);
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    const HGDIOBJ previous = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &size);
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(window, dc);
    return size.cx;
}

// The window's width less its icon, its caption boxes (a minimise box brings a maximise box) and
// its borders.
int CaptionArea(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const int boxes = (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0 ? 3 : 1;
    const int border = GetSystemMetrics(SM_CXFIXEDFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    return frame.right - frame.left - GetSystemMetrics(SM_CXSMICON) - boxes * GetSystemMetrics(SM_CXSIZE) -
           2 * border;
}

TEST(Win32DialogTitles, EveryTitleFitsItsTitleBarInEveryLanguage) {
    Win32UiServices services{test::Instance()};
    for (const LanguageInfo& language : kLanguages) {
        FillLanguage(language.language);
        for (const TitledDialog& dialog : kDialogs) {
            SCOPED_TRACE(std::string(dialog.name) + " in language " +
                         std::to_string(static_cast<int>(language.language)));
            test::RecordingProcedure procedure;
            procedure.onInit = [&](DialogHost& host) { host.SetTitle(CatalogueText(dialog.title)); };
            test::TestWindow window(services, dialog.layout(), procedure);
            ASSERT_NE(window.Window(), nullptr);
            const std::u16string expected = CatalogueText(dialog.title);
            EXPECT_EQ(test::TextOf(window.Window()), std::wstring(expected.begin(), expected.end()));
            EXPECT_LE(CaptionTextWidth(window.Window()), CaptionArea(window.Window()));
        }
    }
    FillLanguage(Language::English);
}

// A title three times as long, as a larger caption font (a setting of the user's) makes it: the
// window grows to show it, its controls kept in the middle.
TEST(Win32DialogTitles, ALongerTitleWidensTheWindowItsControlsKeptInTheMiddle) {
    Win32UiServices services{test::Instance()};
    FillLanguage(Language::English);
    for (const TitledDialog& dialog : kDialogs) {
        SCOPED_TRACE(dialog.name);
        const std::u16string once = CatalogueText(dialog.title);
        const std::u16string title = once + u" " + once + u" " + once;
        test::RecordingProcedure procedure;
        procedure.onInit = [&](DialogHost& host) { host.SetTitle(title); };
        test::TestWindow window(services, dialog.layout(), procedure);
        ASSERT_NE(window.Window(), nullptr);
        EXPECT_LE(CaptionTextWidth(window.Window()), CaptionArea(window.Window()));
        // The controls stay together in the middle of the wider window.
        RECT client{};
        GetClientRect(window.Window(), &client);
        RECT controls{client.right, client.bottom, 0, 0};
        for (HWND child = GetWindow(window.Window(), GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            RECT place{};
            GetWindowRect(child, &place);
            MapWindowPoints(nullptr, window.Window(), reinterpret_cast<POINT*>(&place), 2);
            UnionRect(&controls, &controls, &place);
        }
        const LONG middle = (controls.left + controls.right) / 2;
        EXPECT_NEAR(middle, client.right / 2, client.right / 6) << "controls from " << controls.left << " to "
                                                                 << controls.right << " of " << client.right;
    }
}

}  // namespace
}  // namespace korvan
