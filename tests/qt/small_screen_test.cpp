// The main window on a screen too small for it: 1280x1024 at a display scale of 2 (set by ctest:
// QT_SCALE_FACTOR=2 and an offscreen screen of that size). The window stays on the screen, title bar
// first, and its content scrolls, so the last tabs and the right-hand column can be reached.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sstream>

#include "link/report_link.h"
#include "model/config_image.h"
#include "model/defaults.h"
#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/qt/qt_widgets.h"
#include "qt_test_support.h"
#include "sim/gateway_simulator.h"
#include "ui/clock.h"
#include "text/catalogue.h"
#include "ui/main_window.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

class FixedLanguage : public SystemLanguageProvider {
  public:
    explicit FixedLanguage(std::uint16_t langId) : langId_(langId) {}
    std::uint16_t LangId() const override { return langId_; }

  private:
    std::uint16_t langId_;
};

class SmallScreenTest : public ::testing::TestWithParam<std::uint16_t> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        environment.settingFile = folder.filePath(QStringLiteral("korvan.ini")).toStdString();
        environment.discoveryStreams = {&discoveryOut, &discoveryErr};
        ChooseLanguage(systemLanguage, SettingFileAtPath(environment.settingFile));
        ResetToDefaults(image);
        window = std::make_unique<MainWindow>(environment, image);
        host = services.OpenDialog(nullptr, MainWindowTemplate(), *window);
        ASSERT_NE(host, nullptr);
        QApplication::processEvents();
    }
    void TearDown() override {
        if (services.HostOf(host) != nullptr) {
            services.CloseDialog(host);
        }
        link.Stop();
    }

    QTemporaryDir folder;
    std::ostringstream discoveryOut;
    std::ostringstream discoveryErr;
    std::shared_ptr<GatewaySimulator> gateway = std::make_shared<GatewaySimulator>();
    std::unique_ptr<HidEnumerator> enumerator = GatewaySimulator::MakeEnumerator(gateway);
    QtUiServices services{FindMenuTemplate};
    LinkMessageBoxes linkMessages{services};
    ReportLink link{&linkMessages};
    FixedLanguage systemLanguage{GetParam()};
    SystemClock clock;
    MainWindowEnvironment environment{services, link, *enumerator, systemLanguage, clock, {}, &linkMessages};
    ConfigImage image;
    std::unique_ptr<MainWindow> window;
    QtDialogHost* host = nullptr;
};

// Clicks the scroll bar beyond its handle until it reaches its end, as a user pages through.
void PageToTheEnd(QScrollBar* bar) {
    for (int i = 0; i < 100 && bar->value() < bar->maximum(); ++i) {
        const QPoint end = bar->orientation() == Qt::Horizontal
                               ? QPoint(bar->width() - 20, bar->height() / 2)
                               : QPoint(bar->width() / 2, bar->height() - 20);
        QTest::mouseClick(bar, Qt::LeftButton, {}, end);
    }
}

TEST_P(SmallScreenTest, TheWindowStaysOnTheScreenAndItsContentScrolls) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->geometry().size(), QSize(640, 512)) << "the test needs a 1280x1024 screen at scale 2";
    const QRect available = screen->availableGeometry();
    QWidget* main = host->Window();

    EXPECT_TRUE(available.contains(main->frameGeometry().topLeft())) << "the title bar is off the screen";
    EXPECT_TRUE(available.contains(main->frameGeometry())) << "the window reaches beyond the screen";

    auto* scroll = main->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr) << "the content does not scroll";
    QWidget* content = scroll->widget();
    ASSERT_NE(content, nullptr);
    EXPECT_GT(content->width(), scroll->viewport()->width());

    // Scrolled to the right end, the right-hand column (the gateway's name on page 1) and the last tab
    // come into view, and a click reaches them.
    TabFrame* tabs = host->TabControl(kTabControlId);
    QTest::mouseClick(tabs->Bar(), Qt::LeftButton, {}, tabs->Bar()->tabRect(1).center());
    QApplication::processEvents();
    PageToTheEnd(scroll->horizontalScrollBar());
    PageToTheEnd(scroll->verticalScrollBar());
    EXPECT_EQ(scroll->horizontalScrollBar()->value(), scroll->horizontalScrollBar()->maximum());
    auto* name = tabs->findChild<QLineEdit*>(QStringLiteral("control_%1").arg(kGatewayNameId));
    ASSERT_NE(name, nullptr);
    const QRect nameInView(name->mapTo(scroll->viewport(), QPoint(0, 0)), name->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(nameInView)) << "the right-hand column stays out of view";

    const QString picture =
        QDir(QStringLiteral(KORVAN_SCREENSHOT_DIR))
            .filePath(QStringLiteral("small-screen-%1.png").arg(GetParam(), 4, 16, QLatin1Char('0')));
    QDir().mkpath(QStringLiteral(KORVAN_SCREENSHOT_DIR));
    main->grab().save(picture);

    QTabBar* bar = tabs->Bar();
    const QRect lastTab(bar->mapTo(scroll->viewport(), bar->tabRect(9).topLeft()), bar->tabRect(9).size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(lastTab.center())) << "the last tab stays out of view";
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(9).center());
    EXPECT_EQ(bar->currentIndex(), 9);

    // A dialog placed at its offset from the window's corner stays on the screen too.
    bool opened = false;
    test::WhenModalOpens<QDialog>(
        [&](QDialog* dialog) {
            opened = true;
            EXPECT_TRUE(available.contains(dialog->frameGeometry()))
                << "the language dialog leaves the screen";
            QTest::keyClick(dialog, Qt::Key_Escape);
        },
        main);
    main->findChild<QAction*>(QStringLiteral("command_%1").arg(kCmdChangeLanguage))->trigger();
    EXPECT_TRUE(opened);
}

// English, and Polish with its longer texts.
INSTANTIATE_TEST_SUITE_P(Languages, SmallScreenTest, ::testing::Values(0x0409, 0x0415),
                         [](const ::testing::TestParamInfo<std::uint16_t>& language) {
                             return language.param == 0x0409 ? std::string("English") : std::string("Polish");
                         });

}  // namespace
}  // namespace korvan
