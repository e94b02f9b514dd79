// Dialog units: base units from font measurements, the conversion to pixels, and the font a template
// gets on a system without the Windows font it names.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include "platform/qt/dialog_units.h"

namespace korvan {
namespace {

struct MetricsCase {
    int alphabetWidth;
    int height;
    DialogBaseUnits expected;
};

TEST(DialogUnits, BaseUnitsRoundTheAverageWidthToTheNearestPixel) {
    const MetricsCase cases[] = {
        {286, 13, {6, 13}},                      // Tahoma 8 at 96 dpi: the classic 6 x 13
        {311, 13, {6, 13}},                      // 11.96 per pair of letters still rounds to 6
        {312, 16, {6, 16}}, {338, 16, {7, 16}},  // 13 per pair: 6.5 rounds up
        {0, 0, {1, 1}},                          // nothing measured: never below one pixel
    };
    for (const MetricsCase& c : cases) {
        SCOPED_TRACE(c.alphabetWidth);
        EXPECT_EQ(BaseUnitsFromMetrics(c.alphabetWidth, c.height), c.expected);
    }
}

TEST(DialogUnits, PixelsAreUnitsTimesBaseOverFourAndEightRounded) {
    const DialogBaseUnits base{6, 13};
    EXPECT_EQ(DialogUnitsToPixelsX(466, base), 699);
    EXPECT_EQ(DialogUnitsToPixelsY(270, base), 439);  // 438.75
    EXPECT_EQ(DialogUnitsToPixelsX(1, base), 2);      // 1.5 rounds away from zero
    EXPECT_EQ(DialogUnitsToPixelsY(-3, base), -5);    // -4.875
    // Adjacent rectangles stay adjacent: each edge is converted on its own.
    const QRect left = DialogRectToPixels({5, 5, 7, 9}, base);
    const QRect right = DialogRectToPixels({12, 5, 7, 9}, base);
    EXPECT_EQ(left.right() + 1, right.left());
    EXPECT_EQ(left, QRect(8, 8, 10, 15));
}

TEST(DialogUnits, TheTemplateFontIsMeasuredNotAssumed) {
    DialogTemplate dialog;
    dialog.fontName = u"A Font Nobody Has Installed";
    dialog.fontPointSize = 8;
    const QFont small = DialogFont(dialog);
    EXPECT_EQ(small.pointSize(), 8);
    EXPECT_NE(QFontInfo(small).family(), QStringLiteral("A Font Nobody Has Installed"));

    const QFontMetrics metrics(small);
    const DialogBaseUnits measured = MeasureBaseUnits(small);
    EXPECT_EQ(measured, BaseUnitsFromMetrics(metrics.horizontalAdvance(QStringLiteral(
                                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
                                             metrics.height()));

    // A bigger font gives bigger units, so a layout grows with its font.
    dialog.fontPointSize = 16;
    const DialogBaseUnits large = MeasureBaseUnits(DialogFont(dialog));
    EXPECT_GT(large.x, measured.x);
    EXPECT_GT(large.y, measured.y);
}

}  // namespace
}  // namespace korvan
