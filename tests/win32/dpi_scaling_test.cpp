// Sizes at a monitor's DPI: lengths, rectangles, fonts and dialog units scaled as Windows scales
// them, the pictures chosen for 100, 150 and 200 %, and the About window's pictures at the DPI of
// the screen the tests run on (scripts/test-windows.sh runs them at 96, 144 and 192 DPI).

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/win32/dpi_scaling.h"
#include "ui/templates/service_templates.h"
#include "win32_test_support.h"

namespace korvan {
namespace {

struct ScaleCase {
    int dpi;
    int ten;         // 10 pixels at 96 DPI
    int fontHeight;  // 8 points
    int pictureScale;
};

TEST(DpiScaling, LengthsFontsAndPicturesFollowTheDpi) {
    const ScaleCase cases[] = {
        {96, 10, -11, 100}, {120, 13, -13, 100}, {144, 15, -16, 150},
        {168, 18, -19, 150}, {192, 20, -21, 200}, {288, 30, -32, 200},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(ScaleToDpi(10, c.dpi), c.ten);
        EXPECT_EQ(FontHeightForDpi(8, c.dpi), c.fontHeight);
        EXPECT_EQ(PictureScale(c.dpi), c.pictureScale);
    }
    EXPECT_EQ(PictureResourceId(kAboutBannerBitmapId, 100), kAboutBannerBitmapId);
    EXPECT_EQ(PictureResourceId(kAboutBannerBitmapId, 150), kAboutBannerBitmapId + 1000);
    EXPECT_EQ(PictureResourceId(kAboutBannerBitmapId, 200), kAboutBannerBitmapId + 2000);
}

TEST(DpiScaling, RectanglesKeepTheirProportionsFromOneDpiToAnother) {
    const RECT at96{10, 20, 310, 220};
    const RECT at144 = ScaleRect(at96, 96, 144);
    EXPECT_EQ(at144.left, 15);
    EXPECT_EQ(at144.top, 30);
    EXPECT_EQ(at144.right, 465);
    EXPECT_EQ(at144.bottom, 330);
    const RECT back = ScaleRect(ScaleRect(at96, 96, 192), 192, 96);
    EXPECT_TRUE(EqualRect(&back, &at96));
}

// Dialog units become pixels as the dialog manager maps them, at whatever DPI the screen has.
TEST(DpiScaling, DialogUnitsMapAsTheDialogManagerMapsThem) {
    test::RecordingProcedure procedure;
    Win32UiServices services{test::Instance()};
    test::TestWindow window(services, AboutTemplate(), procedure);
    ASSERT_NE(window.Window(), nullptr);
    RECT units{0, 0, 4, 8};
    MapDialogRect(window.Window(), &units);
    const DialogRect rects[] = {{0, 0, 4, 8}, {5, 57, 36, 12}, {101, 162, 50, 14}, {7, 3, 451, 230}};
    for (const DialogRect& r : rects) {
        RECT expected{r.x, r.y, r.x + r.width, r.y + r.height};
        MapDialogRect(window.Window(), &expected);
        const RECT mapped = DialogRectToPixels(r, units.right, units.bottom);
        EXPECT_TRUE(EqualRect(&mapped, &expected))
            << r.x << "," << r.y << " " << r.width << "x" << r.height << " -> " << mapped.left << ","
            << mapped.top << "-" << mapped.right << "," << mapped.bottom << ", not " << expected.left << ","
            << expected.top << "-" << expected.right << "," << expected.bottom;
    }
}

// The About window shows its pictures at the screen's scale: 100 %, 150 % or 200 %, drawn for it.
TEST(Win32Dpi, AboutPicturesComeAtTheScreensScale) {
    test::RecordingProcedure procedure;
    Win32UiServices services{test::Instance()};
    test::TestWindow window(services, AboutTemplate(), procedure);
    ASSERT_NE(window.Window(), nullptr);
    const int scale = PictureScale(WindowDpi(window.Window()));
    std::printf("DPI %d: pictures at %d %%\n", WindowDpi(window.Window()), scale);
    HWND banner = window.Item(kAboutBannerId);
    ASSERT_NE(banner, nullptr);
    auto* picture = reinterpret_cast<HBITMAP>(SendMessageW(banner, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(picture, nullptr);
    BITMAP size{};
    ASSERT_NE(GetObjectW(picture, sizeof size, &size), 0);
    const int width = scale == 200 ? 370 : scale == 150 ? 278 : 185;
    const int height = scale == 200 ? 142 : scale == 150 ? 107 : 71;
    EXPECT_EQ(size.bmWidth, width);
    EXPECT_EQ(size.bmHeight, height);
    // The static is as large as its picture, inside the window.
    RECT place{};
    GetWindowRect(banner, &place);
    EXPECT_EQ(place.right - place.left, width);
    RECT client{};
    GetClientRect(window.Window(), &client);
    MapWindowPoints(nullptr, window.Window(), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_LE(place.right, client.right);
    EXPECT_LE(place.bottom, client.bottom);
}

}  // namespace
}  // namespace korvan
