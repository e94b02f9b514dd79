// The About window's pieces on the Qt front end: a static drawn as a web link (underlined blue text,
// the hand cursor, clicks sent as STN_CLICKED) and the two pictures at their real sizes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QTest>

#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_resources.h"
#include "platform/qt/qt_ui_services.h"
#include "qt_test_support.h"
#include "ui/about_identity.h"
#include "ui/templates/service_templates.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

using test::Received;
using test::RecordingProcedure;

TEST(WebLink, LooksLikeALinkAndSendsItsClick) {
    QtUiServices services(FindMenuTemplate);
    RecordingProcedure procedure;
    QtDialogHost* host = services.OpenDialog(nullptr, AboutTemplate(), procedure);
    ASSERT_NE(host, nullptr);
    auto* link = qobject_cast<QLabel*>(host->ControlWidget(kAboutMakerLinkId));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    // Other statics keep the arrow and their normal look.
    auto* text = qobject_cast<QLabel*>(host->ControlWidget(kAboutVersionTextId));
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->font().underline());
    EXPECT_EQ(text->cursor().shape(), Qt::ArrowCursor);

    QTest::mouseClick(link, Qt::LeftButton);
    QTest::mouseClick(link, Qt::RightButton);  // only the left button follows a link
    EXPECT_EQ(procedure.events, (std::vector<Received>{{"command", kAboutMakerLinkId, kBnClicked}}));
    services.CloseDialog(host);
}

// A dark theme: the link takes the theme's link colour, which reads on the dark background, and goes
// back to blue when the theme turns light again.
TEST(WebLink, OnADarkThemeTakesThePalettesLinkColour) {
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x2A, 0x2A, 0x2E));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Link, QColor(0x8A, 0xB4, 0xF8));
    QtUiServices services(FindMenuTemplate);
    RecordingProcedure procedure;

    QApplication::setPalette(dark);
    QtDialogHost* host = services.OpenDialog(nullptr, AboutTemplate(), procedure);
    ASSERT_NE(host, nullptr);
    auto* link = qobject_cast<QLabel*>(host->ControlWidget(kAboutMakerLinkId));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0x8A, 0xB4, 0xF8));
    EXPECT_EQ(link->palette().color(QPalette::Window), QColor(0x2A, 0x2A, 0x2E));
    // What is painted, not only the palette: the text's pixels are the link colour, not blue.
    const QImage picture = link->grab().toImage();
    bool linkColoured = false;
    bool blue = false;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            linkColoured = linkColoured || pixel == QColor(0x8A, 0xB4, 0xF8);
            blue = blue || pixel == QColor(0, 0, 255);
        }
    }
    EXPECT_TRUE(linkColoured);
    EXPECT_FALSE(blue);

    QApplication::setPalette(light);
    QApplication::processEvents();
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    services.CloseDialog(host);
}

TEST(WebLink, AboutPicturesHaveTheirSizes) {
    const QPixmap banner = BitmapResource(kAboutIdentity.bannerBitmapId);
    const QPixmap side = BitmapResource(kAboutIdentity.sideBitmapId);
    ASSERT_FALSE(banner.isNull());
    ASSERT_FALSE(side.isNull());
    EXPECT_EQ(banner.size(), QSize(185, 71));
    EXPECT_EQ(side.size(), QSize(144, 228));
    EXPECT_EQ(kAboutIdentity.bannerBitmapId, kAboutBannerBitmapId);
    EXPECT_EQ(kAboutIdentity.sideBitmapId, kAboutSideBitmapId);
}

}  // namespace
}  // namespace korvan
