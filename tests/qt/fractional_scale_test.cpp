// The window at a fractional display scale (set by ctest: QT_SCALE_FACTOR 1.25, 1.5 or 1.75 on the
// offscreen platform): every text of every page, in English and in Hungarian (long words), fits in
// its control, every control lies on its page, and the About window's pictures are the ones drawn at
// twice the size, shown at their own size.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sstream>

#include "link/report_link.h"
#include "model/config_image.h"
#include "model/defaults.h"
#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_resources.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/qt/qt_widgets.h"
#include "qt_test_support.h"
#include "sim/gateway_simulator.h"
#include "text/catalogue.h"
#include "ui/about_identity.h"
#include "ui/clock.h"
#include "ui/main_window.h"
#include "ui/pages/page_table.h"
#include "ui/templates/service_templates.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

// Opens the real main window over a simulated gateway at the display scale the process was started
// with, switches it to English and then Hungarian, and clicks through every tab, measuring each
// shown page's direct child texts with font metrics against the room their controls leave. A
// second test opens the About window and checks its banner picture's pixel ratio and sizes against
// the label that shows it. The fixture's members are built in declaration order, which lets the
// link, the services and the environment refer to members declared before them. SetUp chooses the
// language from a setting file in a temporary folder before the window is built, and TearDown
// closes the window if it is still open, stops the link and points the language choice at a file
// named "none" in that folder.
class EnglishSystem : public SystemLanguageProvider {
  public:
    std::uint16_t LangId() const override { return 0x0409; }
};

// The room a text needs beside a check box's or radio button's indicator.
int IndicatorRoom(const QAbstractButton* button) {
    // The option is initialised from the button so that the style's metrics follow the button's
    // own state and font.
    QStyleOptionButton option;
    option.initFrom(button);
    // A radio button takes the exclusive-indicator metrics; any other button, check boxes
    // included, takes the check-box ones.
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    const QStyle* style = button->style();
    // The result is the indicator's width plus the gap between indicator and text, which is the
    // part of the button's width the text cannot use.
    return style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, &option,
                              button) +
           style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing,
                              &option, button);
}

// Every visible label, check box, radio button and frame on `page` shows its whole text, and lies on
// the page. Returns how many texts it measured.
int ExpectTextsFit(QWidget* page, const std::string& what) {
    SCOPED_TRACE(what);
    int measured = 0;
    // Only direct children of the page are checked; controls nested inside frames or other
    // containers are not visited.
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Controls hidden relative to the page and controls of zero width are skipped, so they
        // count neither as leaving the page nor as measured.
        if (!child->isVisibleTo(page) || child->width() == 0) {
            continue;
        }
        // The child's geometry is in the page's coordinates, so it has to lie within the page's
        // own rect.
        EXPECT_TRUE(page->rect().contains(child->geometry()))
            << child->objectName().toStdString() << " leaves the page";
        QString text;
        // Other kinds of control keep the full width as room, but their text stays empty, so they
        // are skipped below.
        int room = child->width();
        if (auto* label = qobject_cast<QLabel*>(child); label != nullptr && label->wordWrap()) {
            // A wrapping label: its lines at its width stay within its height.
            if (!label->text().isEmpty()) {
                ++measured;
                // heightForWidth gives the height the wrapped lines need at the label's present
                // width; anything taller than the label would be cut off at the bottom.
                EXPECT_LE(label->heightForWidth(label->width()), label->height())
                    << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\" is cut off";
            }
            continue;
        } else if (label != nullptr) {
            text = label->text();
            // A plain label's room excludes its frame and margins, which is why contentsRect is
            // used rather than the width.
            room = label->contentsRect().width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(child);
                   button != nullptr && (qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child))) {
            text = button->text();
            // Only check boxes and radio buttons are measured here; push buttons fall through with
            // an empty text and are skipped.
            room = button->width() - IndicatorRoom(button);
        } else if (auto* box = qobject_cast<QGroupBox*>(child)) {
            // A frame's title, with a character's room at either end of it.
            text = box->title();
            // For example, a box 200 pixels wide with an average character width of 7 leaves 186
            // pixels for its title.
            room = box->width() - 2 * QFontMetrics(box->font()).averageCharWidth();
        }
        if (text.isEmpty()) {
            continue;
        }
        ++measured;
        // Each text is measured in its own control's font, so a control with a changed font is
        // judged by that font.
        const int needs = QFontMetrics(child->font()).horizontalAdvance(text);
        EXPECT_LE(needs, room) << child->objectName().toStdString() << " \"" << text.toStdString()
                               << "\" needs " << needs << " of " << room;
    }
    // Callers expect a count above zero, so a page on which nothing was measured fails rather than
    // passing unnoticed.
    return measured;
}

class FractionalScaleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        environment.settingFile = folder.filePath(QStringLiteral("korvan.ini")).toStdString();
        environment.discoveryStreams = {&discoveryOut, &discoveryErr};
        // The language is chosen before the window is built, so the window starts in the language
        // that the temporary setting file selects.
        ChooseLanguage(systemLanguage, SettingFileAtPath(environment.settingFile));
        ResetToDefaults(image);
        window = std::make_unique<MainWindow>(environment, image);
        host = services.OpenDialog(nullptr, MainWindowTemplate(), *window);
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override {
        // The window is closed only if the services still know it, so a window that is already
        // gone is not closed twice.
        if (services.HostOf(host) != nullptr) {
            services.CloseDialog(host);
        }
        link.Stop();
        ChooseLanguage(systemLanguage, SettingFileAtPath(folder.filePath(QStringLiteral("none")).toStdString()));
    }

    QTemporaryDir folder;
    std::ostringstream discoveryOut;
    std::ostringstream discoveryErr;
    std::shared_ptr<GatewaySimulator> gateway = std::make_shared<GatewaySimulator>();
    std::unique_ptr<HidEnumerator> enumerator = GatewaySimulator::MakeEnumerator(gateway);
    QtUiServices services{FindMenuTemplate};
    LinkMessageBoxes linkMessages{services};
    ReportLink link{&linkMessages};
    EnglishSystem systemLanguage;
    SystemClock clock;
    MainWindowEnvironment environment{services, link, *enumerator, systemLanguage, clock, {}, &linkMessages};
    ConfigImage image;
    std::unique_ptr<MainWindow> window;
    QtDialogHost* host = nullptr;
};

TEST_F(FractionalScaleTest, EveryTextOfEveryPageFitsInItsControl) {
    // The application's device pixel ratio follows QT_SCALE_FACTOR, and the assertion stops the
    // test when it runs unscaled.
    const qreal scale = qApp->devicePixelRatio();
    std::printf("display scale %.2f\n", scale);
    ASSERT_GT(scale, 1.0) << "run with QT_SCALE_FACTOR set";
    QTabBar* tabs = host->TabControl(kTabControlId)->Bar();
    for (const Language language : {Language::English, Language::Hungarian}) {
        window->SwitchLanguage(language);
        for (int pageIndex = 0; pageIndex < kPageCount; ++pageIndex) {
            // The tab is clicked at its centre as a user would, and processing the events lets the
            // new page be created and laid out before it is looked up.
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(pageIndex).center());
            QApplication::processEvents();
            const int dialogId = kPageTable[static_cast<std::size_t>(pageIndex)].dialogId;
            // Pages are found by the object name "dialog_" followed by the dialog id that the page
            // table gives for the tab's index.
            QWidget* page =
                host->TabControl(kTabControlId)->findChild<QWidget*>(QStringLiteral("dialog_%1").arg(dialogId));
            ASSERT_NE(page, nullptr);
            SCOPED_TRACE("page " + std::to_string(pageIndex));
            EXPECT_GT(ExpectTextsFit(page, "language " + std::to_string(static_cast<int>(language)) + " page " +
                                               std::to_string(pageIndex)),
                      0);
        }
    }
}

TEST_F(FractionalScaleTest, AboutPicturesAreDrawnAtTwiceTheirSize) {
    ASSERT_GT(qApp->devicePixelRatio(), 1.0);
    test::RecordingProcedure procedure;
    QtDialogHost* about = services.OpenDialog(nullptr, AboutTemplate(), procedure);
    ASSERT_NE(about, nullptr);
    auto* banner = qobject_cast<QLabel*>(about->ControlWidget(kAboutBannerId));
    ASSERT_NE(banner, nullptr);
    // A picture 370 by 142 pixels at a pixel ratio of 2 has a logical size of 185 by 71, which is
    // the size the banner itself must have.
    const QPixmap picture = banner->pixmap();
    EXPECT_EQ(picture.devicePixelRatio(), 2.0);
    EXPECT_EQ(picture.size(), QSize(370, 142));
    EXPECT_EQ(banner->size(), QSize(185, 71)) << "shown at its own size in the layout";
    // The banner's parent is the About window, so its other texts are measured as well.
    EXPECT_GT(ExpectTextsFit(banner->parentWidget(), "About"), 0);
    services.CloseDialog(about);
}

}  // namespace
}  // namespace korvan
