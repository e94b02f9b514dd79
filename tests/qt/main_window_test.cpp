// The real main window over the simulated gateway, on real widgets: tabs, menu, the first page and
// its enabling rule, a tab change that keeps what the user typed, the language switch, and the run
// of the whole tool from its entry to the answer "Yes" to "Close application?".

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <sstream>

#include "text/access_hint.h"
#include "link/discovery.h"
#include "link/report_link.h"
#include "model/config_image.h"
#include "model/defaults.h"
#include "model/operations.h"
#include "model/records.h"
#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/qt/qt_widgets.h"
#include "qt_test_support.h"
#include "sim/gateway_simulator.h"
#include "ui/application.h"
#include "ui/clock.h"
#include "text/catalogue.h"
#include "ui/main_window.h"
#include "ui/pages/page_table.h"
#include "ui/templates/control_labels.h"
#include "ui/templates/rf_inputs_page.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

using test::WhenModalOpens;

class EnglishSystem : public SystemLanguageProvider {
  public:
    std::uint16_t LangId() const override { return 0x0409; }
};

std::u16string EnglishText(TextId id) {
    for (const TextEntry& entry : EnglishTexts()) {
        if (entry.id == id) {
            return entry.text;
        }
    }
    return {};
}

QString Q(std::u16string_view text) {
    return QString::fromStdU16String(std::u16string(text));
}

class MainWindowTest : public ::testing::Test {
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
        ASSERT_FALSE(host->Ended());
    }
    void TearDown() override {
        if (services.HostOf(host) != nullptr) {
            services.CloseDialog(host);
        }
        link.Stop();
        ChooseLanguage(systemLanguage,
                       SettingFileAtPath(folder.filePath(QStringLiteral("none")).toStdString()));
    }

    QTabBar* Tabs() const { return host->TabControl(kTabControlId)->Bar(); }
    // The visible page's widget, found by its dialog resource id.
    QWidget* Page(int dialogId) const {
        return host->TabControl(kTabControlId)
            ->findChild<QWidget*>(QStringLiteral("dialog_%1").arg(dialogId));
    }
    template <class T>
    T* PageControl(int dialogId, int controlId) const {
        QWidget* page = Page(dialogId);
        return page == nullptr ? nullptr : page->findChild<T*>(QStringLiteral("control_%1").arg(controlId));
    }
    void ClickTab(int index) {
        QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(index).center());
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

TEST_F(MainWindowTest, StartsWithTenTabsNamedInEnglishBetweenBlanks) {
    EXPECT_EQ(host->Window()->windowTitle(), QStringLiteral("Varnel EN"));
    const QStringList expected = {QStringLiteral(" Incoming numbers "),
                                  QStringLiteral(" Outgoing numbers "),
                                  QStringLiteral(" Relay "),
                                  QStringLiteral(" Inputs "),
                                  QStringLiteral(" RF outputs "),
                                  QStringLiteral(" RF inputs "),
                                  QStringLiteral(" Links "),
                                  QStringLiteral(" Status reporting "),
                                  QStringLiteral(" ARM/DISARM "),
                                  QStringLiteral(" GSM - Tavrel ")};
    QStringList shown;
    for (int i = 0; i < Tabs()->count(); ++i) {
        shown << Tabs()->tabText(i);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    // All ten fit side by side in English: no tab lies beyond the bar.
    EXPECT_LE(Tabs()->tabRect(9).right(), Tabs()->width());
    // The gateway was found once and no device is held after start-up.
    EXPECT_EQ(discoveryOut.str(), "FIND MY DEVICE USB QUELLIN \n");
    EXPECT_FALSE(link.HasDevice());
}

// Only the minimise box: the window has a fixed size, so the window manager offers no maximise.
TEST_F(MainWindowTest, TheWindowCannotGrowAndHasNoMaximiseButton) {
    QWidget* main = host->Window();
    EXPECT_TRUE(main->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(main->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(main->minimumSize(), main->size());
    EXPECT_EQ(main->maximumSize(), main->size());
    EXPECT_EQ(main->windowHandle()->minimumSize(), main->windowHandle()->maximumSize());
    // On a screen it fits, its content sits in the window as it is, without scroll bars.
    EXPECT_EQ(main->findChild<QScrollArea*>(), nullptr);
}

TEST_F(MainWindowTest, MenuShowsTheCatalogueTexts) {
    QMenuBar* bar = host->MenuBar();
    ASSERT_NE(bar, nullptr);
    QStringList popups;
    for (QAction* popup : bar->actions()) {
        popups << popup->text();
    }
    EXPECT_EQ(popups,
              (QStringList{QStringLiteral("File"), QStringLiteral("Korvan"), QStringLiteral("About")}));

    const std::pair<int, const char16_t*> items[] = {
        {kCmdNew, u"New"},
        {kCmdReadFile, u"Read from file"},
        {kCmdSaveFile, u"Save in file "},
        {kCmdEnd, u"End"},
        {kCmdReadDevice, u"Read configuration from \"Korvan\""},
        {kCmdWriteDevice, u"Write configuration to \"Korvan\""},
        {kCmdChangePassword, u"Change password"},
        {kCmdReplaceSim, u"Replace SIM card"},
        {kCmdDiagnostics, u"Diagnostics"},
        {kCmdUpgradeFirmware, u"Upgrade firmware"},
        {kCmdChangeLanguage, u"Change language"},
        {kCmdVersion, u"Version"},
    };
    for (const auto& [command, text] : items) {
        SCOPED_TRACE(command);
        auto* action = bar->findChild<QAction*>(QStringLiteral("command_%1").arg(command));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), Q(text));
    }
    // Each pop-up holds its items in the menu's order.
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[0]->menu()->actions().size(), 4);
    EXPECT_EQ(bar->actions()[1]->menu()->actions().size(), 6);
    EXPECT_EQ(bar->actions()[2]->menu()->actions().size(), 2);
}

// A key as the user presses it: to the opened menu when there is one, else to the focused widget.
void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* target = QApplication::activePopupWidget();
    if (target == nullptr) {
        target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
    }
    QTest::keyClick(target, key, modifiers);
}

// Keyboard users reach every menu item: F10 (or Alt pressed and released alone) opens the first
// menu, Left and Right move between the menus, Down and Up between the items, Enter chooses one and
// Esc closes the menu again.
TEST_F(MainWindowTest, EveryMenuItemIsReachedWithTheKeyboard) {
    QMenuBar* bar = host->MenuBar();
    ASSERT_NE(bar, nullptr);
    QWidget* main = host->Window();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    const QList<QAction*> popups = bar->actions();
    for (const bool withAlt : {false, true}) {
        SCOPED_TRACE(withAlt ? "Alt" : "F10");
        for (int p = 0; p < popups.size(); ++p) {
            QMenu* menu = popups[p]->menu();
            for (int i = 0; i < menu->actions().size(); ++i) {
                if (withAlt) {
                    QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : main;
                    QTest::keyPress(focus, Qt::Key_Alt);
                    QTest::keyRelease(focus, Qt::Key_Alt);
                } else {
                    PressKey(main, Qt::Key_F10);
                }
                ASSERT_TRUE(QTest::qWaitFor([&] { return popups[0]->menu()->isVisible(); }, 2000))
                    << "the first menu did not open";
                for (int step = 0; step < p; ++step) {
                    PressKey(main, Qt::Key_Right);
                }
                ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000)) << "menu " << p;
                // A menu opened from the keyboard may highlight its first item already.
                if (menu->activeAction() == nullptr) {
                    PressKey(main, Qt::Key_Down);
                }
                for (int step = 0; step < i; ++step) {
                    PressKey(main, Qt::Key_Down);
                }
                EXPECT_EQ(menu->activeAction(), menu->actions()[i]) << "menu " << p << ", item " << i;
                while (QApplication::activePopupWidget() != nullptr) {
                    PressKey(main, Qt::Key_Escape);
                }
                PressKey(main, Qt::Key_Escape);  // leaves the menu bar
            }
        }
    }
    // Enter chooses the highlighted item.
    bool languageDialog = false;
    WhenModalOpens<QDialog>(
        [&](QDialog* dialog) {
            languageDialog = dialog->objectName() == QStringLiteral("dialog_%1").arg(kLanguageDialogId);
            QTest::keyClick(dialog, Qt::Key_Escape);
        },
        host->Window());
    auto* language = bar->findChild<QAction*>(QStringLiteral("command_%1").arg(kCmdChangeLanguage));
    ASSERT_NE(language, nullptr);
    PressKey(main, Qt::Key_F10);
    PressKey(main, Qt::Key_Left);  // round to the last menu
    QMenu* last = popups.back()->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return last->isVisible(); }, 2000));
    while (last->activeAction() != language && last->isVisible()) {
        PressKey(main, Qt::Key_Down);
        if (last->activeAction() == last->actions().back() && last->activeAction() != language) {
            break;
        }
    }
    ASSERT_EQ(last->activeAction(), language);
    PressKey(main, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return languageDialog; }, 5000)) << "Enter chose nothing";
}

// After a tab change something in the window has the focus, and the Tab key takes it into the
// page's controls; the tabs are reached with the Tab key too and change with the arrow keys.
TEST_F(MainWindowTest, EveryPageHasTheFocusWithinReachAfterATabChange) {
    QWidget* main = host->Window();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    for (int pageIndex = 0; pageIndex < kPageCount; ++pageIndex) {
        SCOPED_TRACE(pageIndex);
        const int dialogId = kPageTable[static_cast<std::size_t>(pageIndex)].dialogId;
        ClickTab(pageIndex);
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "nothing has the focus";
        EXPECT_TRUE(focus->isVisible());
        EXPECT_EQ(focus->window(), main);
        QWidget* page = Page(dialogId);
        ASSERT_NE(page, nullptr);
        bool inPage = page->isAncestorOf(QApplication::focusWidget());
        for (int presses = 0; presses < 200 && !inPage; ++presses) {
            PressKey(main, Qt::Key_Tab);
            inPage = page->isAncestorOf(QApplication::focusWidget());
        }
        EXPECT_TRUE(inPage) << "Tab never reached the page";
    }
    // The tabs themselves are reached with the Tab key, and the Right key there shows the next page.
    ClickTab(0);
    bool onTabs = false;
    for (int presses = 0; presses < 200 && !onTabs; ++presses) {
        PressKey(main, Qt::Key_Tab);
        onTabs = QApplication::focusWidget() == Tabs();
    }
    ASSERT_TRUE(onTabs) << "Tab never reached the tabs";
    PressKey(main, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(Tabs()->currentIndex(), 1);
    EXPECT_NE(Page(kPageTable[1].dialogId), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), Tabs()) << "the focus stays on the tabs";
}

// Enter in a text field of page 9 starts nothing: the page's "Assign" button, which sends an
// assignment to the gateway at once, is not the window's default button. (A message box that a
// wrongly pressed button opens is closed, so that the test fails instead of waiting.)
TEST_F(MainWindowTest, EnterInAFieldOfTheTavrelPageSendsNothing) {
    QWidget* main = host->Window();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    ClickTab(9);
    QApplication::processEvents();
    const int dialogId = kPageTable[9].dialogId;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [main] {
        if (QWidget* box = QApplication::activeModalWidget(); box != nullptr && box != main) {
            box->close();
        }
    });
    closer.start(20);
    const std::uint64_t requests = gateway->RequestsReceived();
    for (const int field : {kTavrelNameId, kTavrelCloseSmsId, kTavrelOpenSmsId}) {
        SCOPED_TRACE(field);
        auto* edit = PageControl<QLineEdit>(dialogId, field);
        ASSERT_NE(edit, nullptr);
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        QApplication::processEvents();
    }
    EXPECT_EQ(gateway->RequestsReceived(), requests) << "Enter sent a request to the gateway";
    EXPECT_EQ(QApplication::activeModalWidget(), main) << "Enter opened a window";
}

// The tabs are a tab stop from the page's controls in both directions, and Ctrl+Tab,
// Ctrl+Page Down, Ctrl+Page Up and Ctrl+Shift+Tab show the next and previous page from inside a page.
TEST_F(MainWindowTest, TheKeyboardReachesTheTabsAndChangesThePage) {
    QWidget* main = host->Window();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QWidget* page = Page(kPageTable[0].dialogId);
    ASSERT_NE(page, nullptr);
    PressKey(main, Qt::Key_Backtab, Qt::ShiftModifier);
    if (QApplication::focusWidget() != Tabs()) {
        Tabs()->setFocus(Qt::OtherFocusReason);
    }
    PressKey(main, Qt::Key_Tab);
    EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget())) << "Tab did not go from the tabs into the page";
    PressKey(main, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), Tabs()) << "Shift+Tab did not go back to the tabs";

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
    } steps[] = {{Qt::Key_Tab, Qt::ControlModifier, 1},
                 {Qt::Key_PageDown, Qt::ControlModifier, 2},
                 {Qt::Key_PageUp, Qt::ControlModifier, 1},
                 {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0}};
    PressKey(main, Qt::Key_Tab);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.page);
        QWidget* shown = Page(kPageTable[static_cast<std::size_t>(Tabs()->currentIndex())].dialogId);
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->isAncestorOf(QApplication::focusWidget())) << "the focus is not in the page";
        PressKey(main, step.key, step.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(Tabs()->currentIndex(), step.page);
        EXPECT_NE(Page(kPageTable[static_cast<std::size_t>(step.page)].dialogId), nullptr);
    }
}

TEST_F(MainWindowTest, ShowsPageZeroAfterStart) {
    QWidget* page = Page(kIncomingNumbersDialogId);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(Page(kOutgoingNumbersDialogId), nullptr);
    EXPECT_EQ(page->grab().toImage().pixelColor(0, 0), QColor(Qt::white));
    for (int row : {1, 10, 11, 30}) {
        SCOPED_TRACE(row);
        auto* box = PageControl<QCheckBox>(kIncomingNumbersDialogId, IncomingRowBoxId(row));
        auto* number = PageControl<QLineEdit>(kIncomingNumbersDialogId, IncomingNumberId(row));
        auto* priority = PageControl<QComboBox>(kIncomingNumbersDialogId, IncomingPriorityId(row));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(number, nullptr);
        ASSERT_NE(priority, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(priority->count(), 3);
        EXPECT_EQ(priority->itemText(2), QStringLiteral("3"));
    }
    // The page sits inside the tab control, below its tabs.
    EXPECT_GE(page->y(), Tabs()->geometry().bottom());
    EXPECT_TRUE(host->TabControl(kTabControlId)->rect().contains(page->geometry()));
}

TEST_F(MainWindowTest, CheckingAnIncomingRowEnablesItsNumberAndPriority) {
    auto* box = PageControl<QCheckBox>(kIncomingNumbersDialogId, IncomingRowBoxId(5));
    auto* number = PageControl<QLineEdit>(kIncomingNumbersDialogId, IncomingNumberId(5));
    auto* priority = PageControl<QComboBox>(kIncomingNumbersDialogId, IncomingPriorityId(5));
    ASSERT_TRUE(box != nullptr && number != nullptr && priority != nullptr);
    ASSERT_FALSE(box->isChecked());
    EXPECT_FALSE(number->isEnabled());
    EXPECT_FALSE(priority->isEnabled());

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(number->isEnabled());
    EXPECT_TRUE(priority->isEnabled());
    // Other rows are untouched.
    EXPECT_FALSE(PageControl<QLineEdit>(kIncomingNumbersDialogId, IncomingNumberId(6))->isEnabled());

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(number->isEnabled());
    EXPECT_FALSE(priority->isEnabled());
}

TEST_F(MainWindowTest, ATabChangeAndBackKeepsATypedNumberInTheImage) {
    QTest::mouseClick(PageControl<QCheckBox>(kIncomingNumbersDialogId, IncomingRowBoxId(3)), Qt::LeftButton);
    auto* number = PageControl<QLineEdit>(kIncomingNumbersDialogId, IncomingNumberId(3));
    ASSERT_NE(number, nullptr);
    QTest::keyClicks(number, "420777123456");
    QTest::keyClicks(number, "x");  // digits only
    EXPECT_EQ(number->text(), QStringLiteral("420777123456"));

    ClickTab(1);
    EXPECT_EQ(Tabs()->currentIndex(), 1);
    ASSERT_NE(Page(kOutgoingNumbersDialogId), nullptr);
    EXPECT_TRUE(Page(kOutgoingNumbersDialogId)->isVisible());
    EXPECT_EQ(IncomingNumber(image, 2).number().Get(), "420777123456");
    EXPECT_EQ(IncomingNumber(image, 2).inUse().Get(), 1);

    ClickTab(0);
    QApplication::processEvents();  // the page of the previous tab goes with the event loop
    EXPECT_EQ(Page(kOutgoingNumbersDialogId), nullptr);
    auto* shown = PageControl<QLineEdit>(kIncomingNumbersDialogId, IncomingNumberId(3));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("420777123456"));
    EXPECT_TRUE(shown->isEnabled());
    EXPECT_TRUE(PageControl<QCheckBox>(kIncomingNumbersDialogId, IncomingRowBoxId(3))->isChecked());
}

// A record picked with the mouse is the one the page shows and edits: on every page with a record
// list, a click on the last record, typing into the page's first text, a click on its first check
// box (or, on a page without one, a mouse choice in its first drop-down list) and a tab change
// change that record in the image and no other; back on the page, the record shows what was done.
TEST_F(MainWindowTest, AClickedRecordIsTheOneEdited) {
    const auto clickLastRecord = [&](int dialogId) -> int {
        auto* list = PageControl<QListWidget>(dialogId, kRecordListId);
        if (list == nullptr) {
            ADD_FAILURE() << "no record list";
            return -1;
        }
        const int last = list->count() - 1;
        list->scrollToItem(list->item(last));
        const QPoint at = list->visualItemRect(list->item(last)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        return last;
    };
    for (int pageIndex = 2; pageIndex < kPageCount; ++pageIndex) {
        SCOPED_TRACE(pageIndex);
        const int dialogId = kPageTable[static_cast<std::size_t>(pageIndex)].dialogId;
        const auto section = std::find_if(SectionTable.begin(), SectionTable.end(),
                                          [&](const SectionInfo& info) { return info.page == pageIndex; });
        ASSERT_NE(section, SectionTable.end());
        ClickTab(pageIndex);
        QApplication::processEvents();
        auto* list = PageControl<QListWidget>(dialogId, kRecordListId);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), static_cast<int>(section->records));
        ASSERT_EQ(list->currentRow(), 0);
        const std::vector<std::uint8_t> before(image.Data().begin(), image.Data().end());
        const ConfigImage beforeImage = image;

        const int last = clickLastRecord(dialogId);
        ASSERT_EQ(list->currentRow(), last);

        const DialogTemplate* layout = FindDialogTemplate(dialogId);
        ASSERT_NE(layout, nullptr);
        const auto usable = [](QWidget* widget) {
            return widget != nullptr && widget->isEnabled() && widget->isVisible();
        };
        int editId = 0;
        QString typed;
        for (const ControlTemplate& control : layout->controls) {
            auto* edit = PageControl<QLineEdit>(dialogId, control.id);
            if (control.kind == ControlClass::Edit && usable(edit) && !edit->isReadOnly()) {
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(edit, "QZ9");
                editId = control.id;
                typed = edit->text();
                break;
            }
        }
        // One check box, or else one drop-down list, changed with the mouse.
        int checkId = 0;
        bool checked = false;
        for (const ControlTemplate& control : layout->controls) {
            auto* box = PageControl<QCheckBox>(dialogId, control.id);
            if (control.kind == ControlClass::CheckBox && usable(box)) {
                QTest::mouseClick(box, Qt::LeftButton);
                checkId = control.id;
                checked = box->isChecked();
                break;
            }
        }
        int comboId = 0;
        int chosen = -1;
        for (const ControlTemplate& control : layout->controls) {
            auto* combo = PageControl<QComboBox>(dialogId, control.id);
            if (checkId == 0 && control.kind == ControlClass::ComboDropDownList && usable(combo)) {
                // The last item (on the RF inputs page a sensor type that needs no gateway), or the
                // first when the last is shown already.
                chosen = combo->currentIndex() == combo->count() - 1 ? 0 : combo->count() - 1;
                QTest::mouseClick(combo, Qt::LeftButton);
                QAbstractItemView* view = combo->view();
                ASSERT_TRUE(view->isVisible()) << "the list did not open";
                QTest::qWait(QApplication::doubleClickInterval() + 50);  // the opened list takes no early release
                view->scrollTo(view->model()->index(chosen, 0));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(view->model()->index(chosen, 0)).center());
                ASSERT_EQ(combo->currentIndex(), chosen);
                comboId = control.id;
                break;
            }
        }
        ASSERT_TRUE(editId != 0 || checkId != 0 || comboId != 0) << "nothing to change on the page";
        EXPECT_TRUE(checkId != 0 || comboId != 0) << "no check box or drop-down list to change";
        ClickTab(0);
        QApplication::processEvents();

        // Outside the record only what the change itself rules may change: a sensor type that needs
        // no gateway (TQM-4) clears the input's normally-closed bits in the zones.
        ConfigImage outside = beforeImage;
        if (dialogId == kRfInputsDialogId && comboId == rf_inputs_page::kType) {
            ClearZoneNcBits(outside, last);
        }
        const std::size_t first = section->offset + static_cast<std::size_t>(last) * section->recordSize;
        const std::size_t end = first + section->recordSize;
        bool recordChanged = false;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const bool inRecord = i >= first && i < end;
            if (inRecord) {
                recordChanged = recordChanged || before[i] != image.Data()[i];
            } else {
                EXPECT_EQ(outside.Data()[i], image.Data()[i])
                    << "byte " << i << " changed, outside record " << last << " (" << first << ".." << end - 1 << ")";
            }
        }
        EXPECT_TRUE(recordChanged) << "record " << last << " kept what it held";

        // Back on the page, the record shows both changes.
        ClickTab(pageIndex);
        QApplication::processEvents();
        clickLastRecord(dialogId);
        if (editId != 0) {
            EXPECT_EQ(PageControl<QLineEdit>(dialogId, editId)->text(), typed);
        }
        if (checkId != 0) {
            EXPECT_EQ(PageControl<QCheckBox>(dialogId, checkId)->isChecked(), checked) << "check box " << checkId;
        }
        if (comboId != 0) {
            EXPECT_EQ(PageControl<QComboBox>(dialogId, comboId)->currentIndex(), chosen) << "drop-down " << comboId;
        }
        ClickTab(0);
        QApplication::processEvents();
    }
}

// Pages 0 and 1 through real input, then File > Save in file through the real file dialog: a number
// typed with leading zeros keeps them (it is a text of digits), a pasted name loses its characters
// above 127 (page 1 keeps its texts 7-bit) and keeps the rest, and the saved file holds the image.
TEST_F(MainWindowTest, TypedAndPastedTextsReachTheImageAndTheSavedFile) {
    auto* row = PageControl<QCheckBox>(kIncomingNumbersDialogId, IncomingRowBoxId(2));
    auto* incoming = PageControl<QLineEdit>(kIncomingNumbersDialogId, IncomingNumberId(2));
    ASSERT_TRUE(row != nullptr && incoming != nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    QTest::mouseClick(incoming, Qt::LeftButton);
    QTest::keyClicks(incoming, "00420123");
    // Pasted text on a digits-only number field: refused whole, as the field takes digits only.
    QApplication::clipboard()->setText(QStringLiteral("12\u00e9"));
    QTest::keyClick(incoming, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(incoming->text(), QStringLiteral("00420123"));

    ClickTab(1);
    QApplication::processEvents();
    auto* name = PageControl<QLineEdit>(kOutgoingNumbersDialogId, kGatewayNameId);
    auto* outgoingRow = PageControl<QCheckBox>(kOutgoingNumbersDialogId, OutgoingRowBoxId(1));
    auto* outgoing = PageControl<QLineEdit>(kOutgoingNumbersDialogId, OutgoingNumberId(1));
    ASSERT_TRUE(name != nullptr && outgoingRow != nullptr && outgoing != nullptr);
    if (!outgoingRow->isChecked()) {
        QTest::mouseClick(outgoingRow, Qt::LeftButton);
    }
    QTest::mouseClick(outgoing, Qt::LeftButton);
    QTest::keyClick(outgoing, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(outgoing, "0049301");
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(QStringLiteral("Gate Caf\u00e9 2"));
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->text(), QStringLiteral("Gate Caf 2"));

    // File > Save in file with the mouse; in the file dialog the name is typed and Enter pressed.
    const QString typedName = folder.filePath(QStringLiteral("typed"));
    bool dialogSeen = false;
    WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
        dialogSeen = true;
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameEdit, nullptr);
        QTest::mouseClick(nameEdit, Qt::LeftButton);
        QTest::keyClick(nameEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(nameEdit, typedName);
        // Enter, first to the name field as the window system delivers it. The offscreen platform
        // never makes the file dialog the active window, and the name field keeps every key it is
        // sent, so the key then goes to the dialog, where Qt's dialogs take Enter for the default
        // button.
        QTest::keyClick(nameEdit, Qt::Key_Return);
        if (dialog->isVisible()) {
            QTest::keyClick(dialog, Qt::Key_Return);
        }
        EXPECT_FALSE(dialog->isVisible()) << "Enter did not save";
        if (dialog->isVisible()) {
            dialog->reject();  // the test fails rather than waits
        }
    });
    QMenuBar* bar = host->MenuBar();
    ASSERT_NE(bar, nullptr);
    QMenu* file = bar->actions().front()->menu();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().front()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 5000)) << "the File menu did not open";
    auto* save = bar->findChild<QAction*>(QStringLiteral("command_%1").arg(kCmdSaveFile));
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(save).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogSeen; }, 5000)) << "no file dialog";
    QApplication::processEvents();

    EXPECT_EQ(IncomingNumber(image, 1).number().Get(), "00420123");
    EXPECT_EQ(OutgoingNumber(image, 0).number().Get(), "0049301");
    EXPECT_EQ(Service(image).gatewayName().Get(), "Gate Caf 2");
    QFile saved(typedName + QStringLiteral(".gsm"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << "nothing saved as " << typedName.toStdString() << ".gsm";
    const QByteArray bytes = saved.readAll();
    ASSERT_EQ(static_cast<std::size_t>(bytes.size()), image.Data().size());
    EXPECT_TRUE(std::equal(image.Data().begin(), image.Data().end(),
                           reinterpret_cast<const std::uint8_t*>(bytes.constData())))
        << "the saved file differs from the image";
}

// Leading zeros typed into a number take none of its digits: "000250" is 250.
TEST_F(MainWindowTest, ACreditThresholdTypedWithLeadingZerosIsThatNumber) {
    ClickTab(1);
    QApplication::processEvents();
    auto* lowCredit = PageControl<QCheckBox>(kOutgoingNumbersDialogId, kSmsLowCreditBoxId);
    auto* threshold = PageControl<QLineEdit>(kOutgoingNumbersDialogId, kCreditThresholdId);
    ASSERT_TRUE(lowCredit != nullptr && threshold != nullptr);
    if (!lowCredit->isChecked()) {
        QTest::mouseClick(lowCredit, Qt::LeftButton);
    }
    ASSERT_TRUE(threshold->isEnabled());
    QTest::mouseClick(threshold, Qt::LeftButton);
    QTest::keyClick(threshold, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(threshold, Qt::Key_Delete);
    QTest::keyClicks(threshold, "000250");
    EXPECT_EQ(threshold->text(), QStringLiteral("250"));
    QTest::keyClicks(threshold, "999");  // five digits at most: the last one is refused
    EXPECT_EQ(threshold->text(), QStringLiteral("25099"));
    QTest::keyClick(threshold, Qt::Key_Backspace);
    QTest::keyClick(threshold, Qt::Key_Backspace);
    ClickTab(0);
    EXPECT_EQ(Service(image).creditThreshold().Get(), 250);
}

TEST_F(MainWindowTest, StatusReportKeepsToFiveItemsOnWidgets) {
    ClickTab(7);
    auto* sixth = PageControl<QCheckBox>(kStatusReportingDialogId, ReportOutputBoxId(5));
    ASSERT_NE(sixth, nullptr);
    EXPECT_EQ(PageControl<QCheckBox>(kStatusReportingDialogId, InputBoxId(4))->text(), QStringLiteral("RF IN1"));
    for (int j = 0; j < 5; ++j) {
        QTest::mouseClick(PageControl<QCheckBox>(kStatusReportingDialogId, ReportOutputBoxId(j)), Qt::LeftButton);
    }
    EXPECT_FALSE(sixth->isEnabled());
    EXPECT_FALSE(PageControl<QCheckBox>(kStatusReportingDialogId, InputBoxId(13))->isEnabled());
    QTest::mouseClick(PageControl<QCheckBox>(kStatusReportingDialogId, ReportOutputBoxId(0)), Qt::LeftButton);
    EXPECT_TRUE(sixth->isEnabled());
    ClickTab(0);
    EXPECT_EQ(StatusReport(image, 0).outputMask().Get(), 0x1Eu);
}

TEST_F(MainWindowTest, ZoneDelayStepsOnlyWithItsArrowsAndRowsAreRadioGroups) {
    ClickTab(8);
    auto* entry = PageControl<QLineEdit>(kArmDisarmDialogId, kEntryDelayId);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isReadOnly());
    QTest::keyClicks(entry, "57");
    EXPECT_EQ(entry->text(), QStringLiteral("0"));
    QTest::keyClick(entry, Qt::Key_Up);
    QTest::keyClick(entry, Qt::Key_Up);
    QTest::keyClick(entry, Qt::Key_Down);
    EXPECT_EQ(entry->text(), QStringLiteral("1"));

    auto* no3 = PageControl<QRadioButton>(kArmDisarmDialogId, ZoneNoButtonId(2));
    ASSERT_NE(no3, nullptr);
    QTest::mouseClick(no3, Qt::LeftButton);
    EXPECT_TRUE(no3->isChecked());
    EXPECT_FALSE(PageControl<QRadioButton>(kArmDisarmDialogId, ZoneNcButtonId(2))->isChecked());
    EXPECT_TRUE(PageControl<QRadioButton>(kArmDisarmDialogId, ZoneNcButtonId(3))->isChecked());
    ClickTab(0);
    EXPECT_EQ(Zone(image, 0).entryDelay().Get(), 1);
    EXPECT_EQ(Zone(image, 0).ncMask().Get(), 0x3FFB);
}

TEST_F(MainWindowTest, SwitchingToRussianRetitlesTheWindow) {
    auto* changeLanguage =
        host->MenuBar()->findChild<QAction*>(QStringLiteral("command_%1").arg(kCmdChangeLanguage));
    ASSERT_NE(changeLanguage, nullptr);
    bool dialogSeen = false;
    WhenModalOpens<QDialog>(
        [&](QDialog* dialog) {
            dialogSeen = true;
            EXPECT_EQ(dialog->objectName(), QStringLiteral("dialog_%1").arg(kLanguageDialogId));
            auto* russian = dialog->findChild<QRadioButton*>(
                QStringLiteral("control_%1").arg(InfoOf(Language::Russian).radioButtonId));
            auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("control_%1").arg(kLanguageOkId));
            ASSERT_NE(russian, nullptr);
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(russian, Qt::LeftButton);
            QTest::mouseClick(ok, Qt::LeftButton);
        },
        host->Window());
    changeLanguage->trigger();
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(host->Window()->windowTitle(), QStringLiteral("Varnel RU"));
    EXPECT_EQ(Tabs()->tabText(0), Q(u" Входящие номера "));
    EXPECT_EQ(host->MenuBar()->actions()[0]->text(), Q(u"Файл"));
    ASSERT_NE(Page(kIncomingNumbersDialogId), nullptr);
}

// Every tab lies inside the visible bar in every language, so none hides behind scroll arrows.
class TabsInEveryLanguageTest : public MainWindowTest, public ::testing::WithParamInterface<LanguageInfo> {};

TEST_P(TabsInEveryLanguageTest, EveryTabLiesInsideTheVisibleBar) {
    window->SwitchLanguage(GetParam().language);
    ASSERT_EQ(host->Window()->windowTitle(), Q(GetParam().caption));
    QTabBar* bar = Tabs();
    ASSERT_EQ(bar->count(), kPageCount);
    const QRect visible(QPoint(0, 0), bar->parentWidget()->size());
    EXPECT_TRUE(visible.contains(bar->geometry())) << "the bar reaches beyond its frame";
    for (int i = 0; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        EXPECT_TRUE(bar->rect().contains(tab)) << "tab " << i << " \"" << bar->tabText(i).toStdString()
                                               << "\" at x " << tab.x() << ".." << tab.right()
                                               << " of a bar " << bar->width() << " wide";
    }
    // The scroll arrows, children of the bar, stay hidden.
    for (const QWidget* arrow : bar->findChildren<QWidget*>()) {
        EXPECT_FALSE(arrow->isVisible()) << arrow->metaObject()->className();
    }
    // The text stays readable: the font is not made smaller than the floor.
    EXPECT_GE(bar->font().pointSizeF(), host->Window()->font().pointSizeF() * TabFrame::kSmallestTabFont);
}

INSTANTIATE_TEST_SUITE_P(Languages, TabsInEveryLanguageTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageInfo>& language) {
                             const std::u16string_view key = language.param.settingKey.substr(5);  // after "LANG_"
                             return std::string(key.begin(), key.end());
                         });

// What a screen reader hears for a widget: the name Qt's accessibility interface gives it.
QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face == nullptr ? QString() : face->text(QAccessible::Name);
}

// The name of the control a widget's "labelled by" relation points to, or nothing.
QString LabelledBy(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    const auto relations = face == nullptr ? decltype(face->relations()){} : face->relations(QAccessible::Label);
    return relations.isEmpty() ? QString() : relations.front().first->text(QAccessible::Name);
}

// The text a label control shows, whatever its kind.
QString ShownText(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        return box->title();
    }
    return {};
}

// Every field of every page answers a screen reader's name query with the text of its label in the
// window's language, and the record list with the name of its page.
class ScreenReaderNamesTest : public MainWindowTest, public ::testing::WithParamInterface<Language> {};

TEST_P(ScreenReaderNamesTest, EveryFieldOfEveryPageIsNamedByItsLabel) {
    window->SwitchLanguage(GetParam());
    for (int pageIndex = 0; pageIndex < kPageCount; ++pageIndex) {
        const DialogTemplate& layout = *FindDialogTemplate(kPageTable[static_cast<std::size_t>(pageIndex)].dialogId);
        SCOPED_TRACE("page " + std::to_string(pageIndex));
        ClickTab(pageIndex);
        QApplication::processEvents();
        int fields = 0;
        int translated = 0;
        for (std::size_t i = 0; i < layout.controls.size(); ++i) {
            const ControlTemplate& c = layout.controls[i];
            if (!IsNamedByLabel(c.kind)) {
                continue;
            }
            SCOPED_TRACE("control " + std::to_string(c.id));
            auto* field = PageControl<QWidget>(layout.resourceId, c.id);
            ASSERT_NE(field, nullptr);
            // On Linux a drop-down list's name is its current item, as the AT-SPI bridge reports it;
            // a screen reader names it by its "labelled by" relation.
            const bool dropDown = c.kind == ControlClass::ComboDropDownList;
            const QString name = dropDown ? LabelledBy(field) : AccessibleName(field);
            EXPECT_FALSE(name.isEmpty());
            ++fields;
            const std::optional<std::size_t> label = LabelIndex(layout, i);
            if (!label) {
                ASSERT_EQ(c.id, kRecordListId) << "only the record list goes without a label";
                EXPECT_EQ(name, Tabs()->tabText(pageIndex).trimmed());
                continue;
            }
            auto* labelWidget = PageControl<QWidget>(layout.resourceId, layout.controls[*label].id);
            ASSERT_NE(labelWidget, nullptr);
            EXPECT_EQ(name, ShownText(labelWidget).remove(QLatin1Char('&')).simplified());
            if (auto* text = qobject_cast<QLabel*>(labelWidget); text != nullptr && text->buddy() == field) {
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(field);
                const auto relations = face->relations(QAccessible::Label);
                EXPECT_TRUE(std::any_of(relations.begin(), relations.end(), [&](const auto& relation) {
                    return relation.first->object() == labelWidget;
                })) << "the label is not reported as labelling its field";
            }
            if (name != Q(layout.controls[*label].text).simplified()) {
                ++translated;
            }
        }
        EXPECT_GT(fields, 0);
        // Away from English, the names are the page's catalogue texts, not the layout's placeholders.
        if (GetParam() != Language::English && pageIndex != 0) {
            EXPECT_GT(translated, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenReaderNamesTest,
                         ::testing::Values(Language::English, Language::Russian),
                         [](const ::testing::TestParamInfo<Language>& language) {
                             return language.param == Language::English ? "English" : "Russian";
                         });

// ---- The whole run, from the entry every front end calls

class FailingOpenEnumerator : public HidEnumerator {
  public:
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override {
        HidInterfaceInfo gateway;
        gateway.path = "/dev/hidraw7";
        gateway.vendorId = kGatewayVendorId;
        gateway.productId = kGatewayProductId;
        gateway.versionNumber = kCompatibleDeviceVersion;
        gateway.productString = u"KORVAN-X5";
        return std::vector<HidInterfaceInfo>{gateway};
    }
    HidOpenResult Open(const std::string&) override {
        HidOpenResult result;
        result.error = HidOpenError::kAccessDenied;
        result.systemError = 13;
        return result;
    }
};

class RunKorvanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        options.settingFile = folder.filePath(QStringLiteral("korvan.ini")).toStdString();
    }
    // Runs the tool; `whileOpen` acts on the main window once it is up, then "End" is chosen and the
    // close question answered with `answers` in turn.
    int Run(HidEnumerator& enumerator, std::vector<QMessageBox::StandardButton> answers) {
        QtUiServices services(FindMenuTemplate);
        WhenMainWindowIsUp(services, [&] {
            mainWindowShown = true;
            EndOnce(services, answers, 0);
        });
        return RunKorvan(services, enumerator, systemLanguage, options);
    }
    // Acts once the main window is shown and no other window (such as a warning at start) is open
    // over it.
    void WhenMainWindowIsUp(QtUiServices& services, std::function<void()> action, int attempts = 2000) {
        QTimer::singleShot(5, [this, &services, action = std::move(action), attempts]() mutable {
            QtDialogHost* main = services.MainWindow();
            if (main != nullptr && main->Window()->isVisible() &&
                QApplication::activeModalWidget() == main->Window()) {
                action();
            } else if (attempts > 0) {
                WhenMainWindowIsUp(services, std::move(action), attempts - 1);
            }
        });
    }
    void EndOnce(QtUiServices& services, const std::vector<QMessageBox::StandardButton>& answers,
                 std::size_t i) {
        if (i >= answers.size()) {
            return;
        }
        WhenModalOpens<QMessageBox>([this, &services, &answers, i](QMessageBox* box) {
            questions << box->text();
            box->button(answers[i])->click();
            EndOnce(services, answers, i + 1);
        });
        QtDialogHost* main = services.MainWindow();
        auto* end = main->MenuBar()->findChild<QAction*>(QStringLiteral("command_%1").arg(kCmdEnd));
        end->trigger();
    }

    QTemporaryDir folder;
    EnglishSystem systemLanguage;
    KorvanOptions options;
    bool mainWindowShown = false;
    QStringList questions;
};

TEST_F(RunKorvanTest, EndAsksToCloseAndOnlyYesEndsTheRun) {
    std::unique_ptr<HidEnumerator> enumerator =
        GatewaySimulator::MakeEnumerator(std::make_shared<GatewaySimulator>());
    EXPECT_EQ(Run(*enumerator, {QMessageBox::No, QMessageBox::Yes}), 0);
    EXPECT_TRUE(mainWindowShown);
    EXPECT_EQ(questions,
              (QStringList{QStringLiteral("Close application?"), QStringLiteral("Close application?")}));
}

struct AbsentCase {
    const char* name;
    std::function<std::unique_ptr<HidEnumerator>()> enumerator;
    std::u16string warning;
};

TEST_F(RunKorvanTest, AGatewayThatCannotBeReachedIsReportedAtStart) {
    const AbsentCase cases[] = {
        {"unplugged",
         [] {
             GatewaySimulatorOptions unplugged;
             unplugged.plugged = false;
             return GatewaySimulator::MakeEnumerator(std::make_shared<GatewaySimulator>(unplugged));
         },
         u"\"Korvan\" not connected"},
        {"no permission", [] { return std::make_unique<FailingOpenEnumerator>(); },
         EnglishText(MSG_NOT_CONNECTED) + u"\n" + EnglishText(AccessDeniedMessage())},
    };
    for (const AbsentCase& c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QPoint centre;
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            icon = box->icon();
            centre = box->geometry().center();
            questions << box->text();
            box->button(QMessageBox::Ok)->click();
        });
        std::unique_ptr<HidEnumerator> enumerator = c.enumerator();
        EXPECT_EQ(Run(*enumerator, {QMessageBox::Yes}), 0);
        EXPECT_EQ(title, QStringLiteral("Varnel EN"));
        EXPECT_EQ(icon, QMessageBox::Warning);
        ASSERT_EQ(questions.size(), 2);
        EXPECT_EQ(questions[0], Q(c.warning));
        EXPECT_TRUE(mainWindowShown) << "the window opens after the warning";
        // Centred on the screen, where the main window then appears, not at its corner.
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        EXPECT_LE((centre - screenCentre).manhattanLength(), 4)
            << "at " << centre.x() << "," << centre.y() << ", screen centre " << screenCentre.x() << ","
            << screenCentre.y();
    }
}

}  // namespace
}  // namespace korvan
