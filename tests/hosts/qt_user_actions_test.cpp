// The table of user actions on the Qt host: QTest mouse and key events on the real widgets of an
// active window, on the offscreen platform.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/qt/qt_widgets.h"
#include "user_actions.h"

namespace korvan::user_actions {
namespace {

// char16_t and QChar are both 16-bit UTF-16 units, so the text is reinterpreted in place; the
// length is counted in code units.
QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// Plays each step as real mouse and key events on the widgets of a dialog opened through the Qt
// services. host_ is set by Open and used by every action.
class QtDriver final : public UserActionDriver {
  public:
    UiServices& Services() override { return services_; }
    DialogHost& Open(const DialogTemplate& dialog, DialogProcedure& procedure) override {
        host_ = services_.OpenDialog(nullptr, dialog, procedure);
        QWidget* window = host_->Window();
        // Key events go to the focus widget of the active window, so the dialog must be active
        // before any step runs.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << "the dialog did not become active";
        return *host_;
    }
    void Close() override {
        // Closes a popup such as a drop-down list that a step left open, before the dialog itself
        // is closed.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        services_.CloseDialog(host_);
        // Lets the closing be handled before the driver returns.
        QApplication::processEvents();
    }

    void ClickListItem(int listId, int index) override {
        auto* list = qobject_cast<QListWidget*>(Widget(listId));
        ASSERT_NE(list, nullptr);
        // Scrolls first so the item's rectangle lies in the viewport; the click lands at its
        // centre.
        list->scrollToItem(list->item(index));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(index)).center());
    }
    void ClickButton(int id) override { QTest::mouseClick(Widget(id), Qt::LeftButton); }
    void ChooseWithMouse(int comboId, int index) override {
        auto* combo = qobject_cast<QComboBox*>(Widget(comboId));
        ASSERT_NE(combo, nullptr);
        // The first click opens the popup list, checked visible before the item is clicked.
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(view->isVisible()) << "the list did not open";
        // An opened list takes no release within a double-click time of its opening.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // Clicks the centre of the row for the index, in column 0 of the list's model.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(index, 0)).center());
    }
    void ClickTab(int tabId, int index) override {
        // Clicks the centre of the tab's rectangle on the tab bar of the host's tab control.
        QTabBar* bar = host_->TabControl(tabId)->Bar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    void ClickUpDownArrow(int upDownId, bool up) override {
        // The up-down's arrows are its QToolButton children; the first whose arrow type matches
        // the direction is clicked, and a failure is added when none matches.
        for (QToolButton* arrow : Widget(upDownId)->findChildren<QToolButton*>()) {
            if (arrow->arrowType() == (up ? Qt::UpArrow : Qt::DownArrow)) {
                QTest::mouseClick(arrow, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no arrow on up-down " << upDownId;
    }

    void PressKey(UserKey key, char16_t letter) override {
        QWidget* target = KeyTarget();
        ASSERT_NE(target, nullptr) << "nothing has the focus";
        switch (key) {
            case UserKey::Down:
                return QTest::keyClick(target, Qt::Key_Down);
            case UserKey::Up:
                return QTest::keyClick(target, Qt::Key_Up);
            case UserKey::Home:
                return QTest::keyClick(target, Qt::Key_Home);
            case UserKey::End:
                return QTest::keyClick(target, Qt::Key_End);
            case UserKey::ShiftLeft:
                return QTest::keyClick(target, Qt::Key_Left, Qt::ShiftModifier);
            case UserKey::Space:
                return QTest::keyClick(target, Qt::Key_Space);
            case UserKey::Enter:
                return QTest::keyClick(target, Qt::Key_Return);
            case UserKey::Escape:
                return QTest::keyClick(target, Qt::Key_Escape);
            case UserKey::Tab:
                return QTest::keyClick(target, Qt::Key_Tab);
            case UserKey::ShiftTab:
                // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so that is what is
                // sent.
                return QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
            case UserKey::CtrlTab:
                return QTest::keyClick(target, Qt::Key_Tab, Qt::ControlModifier);
            case UserKey::CtrlShiftTab:
                return QTest::keyClick(target, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
            case UserKey::CtrlPageDown:
                return QTest::keyClick(target, Qt::Key_PageDown, Qt::ControlModifier);
            case UserKey::CtrlPageUp:
                return QTest::keyClick(target, Qt::Key_PageUp, Qt::ControlModifier);
            case UserKey::AltDown:
                return QTest::keyClick(target, Qt::Key_Down, Qt::AltModifier);
            case UserKey::Letter:
                // keyClicks sends the letter as typed text, one character long.
                return QTest::keyClicks(target, ToQString(std::u16string_view(&letter, 1)));
        }
    }
    void Type(std::u16string_view text) override {
        QWidget* target = KeyTarget();
        ASSERT_NE(target, nullptr) << "nothing has the focus";
        QTest::keyClicks(target, ToQString(text));
    }
    // Pasting goes through the clipboard and Ctrl+V, so the widget's own paste handling applies
    // the limits and filters the rows expect.
    void Paste(std::u16string_view text) override {
        QApplication::clipboard()->setText(ToQString(text));
        QWidget* target = KeyTarget();
        ASSERT_NE(target, nullptr) << "nothing has the focus";
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    }
    // Walks up from the focus widget to the first ancestor named "control_" followed by an id and
    // returns the text after the 8-character prefix as a number. For example, "control_12" gives
    // 12. It returns 0 when no ancestor has such a name or the rest is not a number.
    int FocusedControl() override {
        for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
            const QString name = w->objectName();
            if (name.startsWith(QStringLiteral("control_"))) {
                return name.mid(8).toInt();
            }
        }
        return 0;
    }

  private:
    // Uses EXPECT rather than ASSERT, so a missing control is recorded as a failure and null is
    // still returned.
    QWidget* Widget(int id) const {
        QWidget* widget = host_->ControlWidget(id);
        EXPECT_NE(widget, nullptr) << "no control " << id;
        return widget;
    }
    // Keys go to an opened list when there is one, as the window system sends them.
    static QWidget* KeyTarget() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            // The popup's own focus widget is preferred, and the popup itself when nothing in it
            // has the focus.
            return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
        }
        return QApplication::focusWidget();
    }

    // The menu lookup answers every id with no menu.
    QtUiServices services_{[](int) -> const MenuTemplate* { return nullptr; }};
    QtDialogHost* host_ = nullptr;
};

class QtUserActions : public ::testing::TestWithParam<std::size_t> {};

TEST_P(QtUserActions, RealEventsOnRealWidgetsDeliverWhatTheTableSays) {
    QtDriver driver;
    RunUserActionRow(UserActionRows()[GetParam()], driver);
}

INSTANTIATE_TEST_SUITE_P(Table, QtUserActions, ::testing::Range<std::size_t>(0, UserActionRows().size()),
                         RowTestName());

}  // namespace
}  // namespace korvan::user_actions
