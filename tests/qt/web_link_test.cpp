// The About window's pieces on the Qt front end: a static drawn as a web link (underlined blue text,
// the hand cursor, clicks sent as STN_CLICKED) and the two pictures at their real sizes.

#include <gtest/gtest.h>

#include <QLabel>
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
