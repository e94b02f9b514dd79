// The Qt dialog host over real widgets: geometry from dialog units, initial states, the notification
// rules (only user actions notify, with the Win32 codes), radio groups, lists, text conversions,
// timers, the close box, pages inside the tab control and the menu.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <array>
#include <memory>

#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_resources.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/qt/qt_widgets.h"
#include "qt_test_support.h"
#include "text/catalogue.h"
#include "ui/templates/template_types.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

using test::Received;
using test::RecordingProcedure;

// Control ids for the test dialog. kPageEdit belongs to the page template and all the others to
// kControls; host calls and recorded notifications are keyed by these ids.
enum : int {
    kLabel = 10,
    kEdit = 11,
    kDigits = 12,
    kUpper = 13,
    kCheck = 14,
    kDisabledCheck = 15,
    kRadioA = 20,
    kRadioB = 21,
    kRadioC = 22,
    kRadioD = 23,
    kCombo = 30,
    kList = 31,
    kButton = 32,
    kBuddy = 40,
    kUpDown = 41,
    kTime = 42,
    kProgress = 43,
    kTabs = 44,
    kGroup = 45,
    kFlag = 46,
    kMultiLineEdit = 47,
    kHidden = 48,
    kPageEdit = 50,
};

// One control of each kind the host builds, laid out in dialog units. The style flags give the
// three edits their typing rules, make kDisabledCheck start disabled and kHidden start hidden.
// kGroupStart on A and on C splits the four radio buttons into two groups, A with B and C with D.
constexpr ControlTemplate kControls[] = {
    {kLabel, ControlClass::Static, u"Label", {5, 5, 60, 8}},
    {kEdit, ControlClass::Edit, u"", {5, 15, 60, 12}, kAutoScroll | kTabStop},
    {kDigits, ControlClass::Edit, u"", {70, 15, 40, 12}, kDigitsOnly},
    {kUpper, ControlClass::Edit, u"", {115, 15, 40, 12}, kUpperCase},
    {kCheck, ControlClass::CheckBox, u"Check", {5, 30, 60, 10}},
    {kDisabledCheck, ControlClass::CheckBox, u"Off", {70, 30, 60, 10}, kInitiallyDisabled},
    {kRadioA, ControlClass::RadioButton, u"A", {5, 45, 30, 10}, kGroupStart},
    {kRadioB, ControlClass::RadioButton, u"B", {40, 45, 30, 10}},
    {kRadioC, ControlClass::RadioButton, u"C", {75, 45, 30, 10}, kGroupStart},
    {kRadioD, ControlClass::RadioButton, u"D", {110, 45, 30, 10}},
    {kCombo, ControlClass::ComboDropDownList, u"", {5, 60, 60, 60}},
    {kList, ControlClass::ListBox, u"", {70, 60, 60, 40}},
    {kButton, ControlClass::PushButton, u"Go", {140, 60, 40, 14}},
    {kIdOk, ControlClass::DefPushButton, u"OK", {185, 60, 40, 14}},
    {kBuddy, ControlClass::Edit, u"", {5, 105, 40, 12}, kDigitsOnly},
    {kUpDown, ControlClass::UpDown, u"", {45, 105, 10, 12}},
    {kTime, ControlClass::TimePicker, u"", {60, 105, 50, 12}},
    {kProgress, ControlClass::Progress, u"", {115, 105, 60, 10}},
    {kTabs, ControlClass::Tab, u"", {5, 120, 200, 70}},
    {kGroup, ControlClass::GroupBox, u"Group", {210, 120, 80, 40}},
    {kFlag, ControlClass::StaticBitmap, u"", {215, 135, 20, 12}, kStyleNone, 148},
    {kMultiLineEdit, ControlClass::Edit, u"", {210, 165, 80, 25}, kMultiLine},
    {kHidden, ControlClass::Edit, u"", {240, 135, 40, 12}, kInitiallyHidden},
};

// The main dialog, 300 by 200 dialog units with a caption and system menu; the host measures its
// base units from the font name and size given here.
constexpr DialogTemplate kDialog{
    900, u"Test", {0, 0, 300, 200}, u"Ms Shell Dlg", 8, kDialogCaption | kDialogSysMenu, kControls};

constexpr ControlTemplate kPageControls[] = {
    {kPageEdit, ControlClass::Edit, u"", {5, 5, 60, 12}},
};
// A page for the tab control, made with CreateChildDialog; its single edit lets a test read a
// value back while the page is being destroyed.
constexpr DialogTemplate kPage{
    901, u"", {1, 13, 150, 40}, u"Ms Shell Dlg", 8, kDialogChild | kDialogVisible, kPageControls};

constexpr MenuItemTemplate kFileItems[] = {{500, u"Open"}, {501, u"Quit"}};
constexpr MenuItemTemplate kHelpItems[] = {{502, u"About"}};
constexpr MenuPopupTemplate kPopups[] = {{u"File", kFileItems}, {u"Help", kHelpItems}};
// The only menu TestMenus knows, with two popups and three commands; item 501 is the one the menu
// test re-texts and triggers.
constexpr MenuTemplate kMenu{777, kPopups};

// Menu lookup handed to QtUiServices: any id other than kMenu's resource id yields null.
const MenuTemplate* TestMenus(int id) {
    return id == kMenu.resourceId ? &kMenu : nullptr;
}

// Opens kDialog as a top-level window before each test, recording every event the host sends in
// procedure. After the test it closes the window, unless the test has already closed it.
class DialogHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host = services.OpenDialog(nullptr, kDialog, procedure);
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override {
        // HostOf gives null for a host that is gone, so a window the test already closed is not
        // closed a second time.
        if (services.HostOf(host) != nullptr) {
            services.CloseDialog(host);
        }
    }

    template <class T>
    T* Widget(int id) const {
        // qobject_cast yields null when the control's widget is not a T, so a test that expects
        // the wrong widget type sees a null pointer rather than a bad cast.
        return qobject_cast<T*>(host->ControlWidget(id));
    }
    // Returns a copy of the events recorded so far, so a test can compare it while the recording
    // procedure keeps appending.
    std::vector<Received> Commands() const { return procedure.events; }

    // Built with the menu lookup so that SetMenu can find kMenu by its resource id.
    QtUiServices services{TestMenus};
    RecordingProcedure procedure;
    RecordingProcedure page;  // pages still alive go with the window in TearDown
    QtDialogHost* host = nullptr;
};

TEST_F(DialogHostTest, ControlsSitAtTheirDialogUnitRectanglesInTheMeasuredFont) {
    // The host's base units must match those measured from the template's font, or every pixel
    // rectangle below would be scaled differently.
    const DialogBaseUnits base = host->BaseUnits();
    EXPECT_EQ(base, MeasureBaseUnits(DialogFont(kDialog)));
    for (const int id : {kLabel, kEdit, kCheck, kList, kButton, kProgress}) {
        SCOPED_TRACE(id);
        // Each listed control's geometry is exactly its template rectangle converted with those
        // base units.
        EXPECT_EQ(host->ControlWidget(id)->geometry(), DialogRectToPixels(kDialog.Find(id)->rect, base));
    }
    // The window's client area is the template's size.
    EXPECT_EQ(host->Window()->size(), DialogRectToPixels(kDialog.rect, base).size());

    // A drop-down list's rectangle includes its opened list; the closed box is one row high.
    const QRect comboRect = DialogRectToPixels(kDialog.Find(kCombo)->rect, base);
    const QRect combo = host->ControlWidget(kCombo)->geometry();
    EXPECT_EQ(combo.topLeft(), comboRect.topLeft());
    EXPECT_EQ(combo.width(), comboRect.width());
    EXPECT_LT(combo.height(), comboRect.height());

    // A bitmap static takes its picture's size; the flag pictures are 30 x 20.
    EXPECT_EQ(host->ControlWidget(kFlag)->size(), QSize(30, 20));
    // The flag must be a label holding a real pixmap, so the size checked above is the picture's
    // and not that of an empty label.
    ASSERT_NE(Widget<QLabel>(kFlag), nullptr);
    EXPECT_FALSE(Widget<QLabel>(kFlag)->pixmap().isNull());
}

TEST_F(DialogHostTest, InitialStatesAndTextsFollowTheTemplate) {
    EXPECT_EQ(host->Title(), u"Test");
    EXPECT_EQ(host->ItemText(kLabel), u"Label");
    EXPECT_EQ(host->ItemText(kCheck), u"Check");
    EXPECT_EQ(host->ItemText(kGroup), u"Group");
    EXPECT_TRUE(host->IsEnabled(kCheck));
    EXPECT_FALSE(host->IsEnabled(kDisabledCheck));
    EXPECT_TRUE(host->IsVisible(kEdit));
    EXPECT_FALSE(host->IsVisible(kHidden));
    // Lists start with nothing selected until code or the user chooses an item.
    EXPECT_EQ(host->Selection(kCombo), kNoSelection);
    EXPECT_EQ(host->Selection(kList), kNoSelection);
    EXPECT_FALSE(host->IsChecked(kRadioA));
    // The DefPushButton template class makes OK the default button; a plain PushButton does not
    // become one.
    EXPECT_TRUE(Widget<QPushButton>(kIdOk)->isDefault());
    EXPECT_FALSE(Widget<QPushButton>(kButton)->isDefault());
    // Unknown ids are ignored and read as empty.
    host->SetItemText(9999, u"x");
    EXPECT_EQ(host->ItemText(9999), u"");
    EXPECT_EQ(host->ControlWidget(9999), nullptr);
}

TEST_F(DialogHostTest, ChangesFromCodeSendNoNotification) {
    host->SetItemText(kEdit, u"typed by code");
    host->SetItemText8(kDigits, "123");
    host->SetCheck(kCheck, true);
    host->SetCheck(kRadioB, true);
    host->AddItem(kCombo, u"one");
    host->AddItem(kCombo, u"two");
    host->SetSelection(kCombo, 1);
    host->AddItem(kList, u"first");
    host->AddItem(kList, u"second");
    host->SetSelection(kList, 1);
    host->InsertTab(kTabs, 0, u" A ");
    host->InsertTab(kTabs, 1, u" B ");
    host->SetTabText(kTabs, 1, u" Bee ");
    host->SetTime(kTime, TimeField{2026, 12, 5, 11, 0, 30, 15, 0});
    host->SetUpDownRange(kUpDown, 0, 10);
    host->SetUpDownValue(kUpDown, 3);
    host->SetItemText(kMultiLineEdit, u"two\r\nlines");
    host->Enable(kEdit, false);
    host->Show(kEdit, false);
    // None of the calls above is a user action, so the recording procedure has received no command
    // and no notify at all.
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(host->ItemText(kEdit), u"typed by code");
    EXPECT_EQ(host->Selection(kCombo), 1);
    EXPECT_EQ(host->Selection(kList), 1);
    // Inserting tabs from code leaves the first tab selected, and SetTabText changes a tab's text
    // without moving the selection.
    EXPECT_EQ(host->TabSelection(kTabs), 0);
    EXPECT_EQ(host->TabText(kTabs, 1), u" Bee ");
    // The multi-line edit gives back the CR LF it was given.
    EXPECT_EQ(host->ItemText(kMultiLineEdit), u"two\r\nlines");
}

TEST_F(DialogHostTest, UserActionsSendTheWin32Notifications) {
    QTest::mouseClick(Widget<QCheckBox>(kCheck), Qt::LeftButton);
    QTest::mouseClick(Widget<QPushButton>(kButton), Qt::LeftButton);
    QTest::keyClicks(Widget<QLineEdit>(kEdit), "ab");

    host->AddItem(kCombo, u"one");
    host->AddItem(kCombo, u"two");
    host->SetSelection(kCombo, 0);
    // With item 0 already selected from code, Down on the closed drop-down moves the selection to
    // item 1; being a user action, this notifies.
    QTest::keyClick(Widget<QComboBox>(kCombo), Qt::Key_Down);

    host->AddItem(kList, u"first");
    host->AddItem(kList, u"second");
    auto* list = Widget<QListWidget>(kList);
    // A click at the centre of row 1 in the list's viewport selects it as a user would.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());

    host->InsertTab(kTabs, 0, u" A ");
    host->InsertTab(kTabs, 1, u" B ");
    // The tab bar lives inside the host's TabFrame. A tab change arrives as a notify event
    // carrying kTcnSelChange, not as a command.
    QTabBar* bar = host->TabControl(kTabs)->Bar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());

    // The events follow the order of the actions. Each typed character gives its own kEnUpdate, so
    // "ab" gives two; the combo and list give their selection-change codes.
    const std::vector<Received> expected = {
        {"command", kCheck, kBnClicked},    {"command", kButton, kBnClicked},
        {"command", kEdit, kEnUpdate},      {"command", kEdit, kEnUpdate},
        {"command", kCombo, kCbnSelChange}, {"command", kList, kLbnSelChange},
        {"notify", kTabs, kTcnSelChange},
    };
    EXPECT_EQ(Commands(), expected);
    EXPECT_TRUE(host->IsChecked(kCheck));
    EXPECT_EQ(host->ItemText(kEdit), u"ab");
    EXPECT_EQ(host->Selection(kCombo), 1);
    EXPECT_EQ(host->Selection(kList), 1);
    EXPECT_EQ(host->TabSelection(kTabs), 1);
}

// What the procedure reads while it handles a selection notice: the new selection, already in place,
// however the user chose it. A page reads the list's selection in its handler to change the record.
TEST_F(DialogHostTest, ASelectionNoticeIsHandledWithTheNewSelectionInPlace) {
    for (const char16_t* text : {u"zero", u"one", u"two", u"three"}) {
        host->AddItem(kList, text);
        host->AddItem(kCombo, text);
    }
    host->SetSelection(kList, 0);
    host->SetSelection(kCombo, 0);
    auto* list = Widget<QListWidget>(kList);
    auto* combo = Widget<QComboBox>(kCombo);
    // The centre of a row in the viewport's coordinates, which is where the mouse events below are
    // sent.
    const auto itemCentre = [list](int row) { return list->visualItemRect(list->item(row)).center(); };

    struct Seen {
        int id;
        int selection;
    };
    std::vector<Seen> seen;
    // The handler reads the selection at the moment it is notified; that value, not the one left
    // at the end, is what each case checks.
    procedure.onCommand = [&](int id, int) { seen.push_back({id, host->Selection(id)}); };

    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<Seen> expected;
        int selectedAfter;
    };
    // The cases run in order on the same widgets, so each starts from what the previous one left.
    // From 0 the list goes to 3, then 1, then Down to 2 and Home to 0. The combo goes from 0 to 1
    // and then to 3.
    const Case cases[] = {
        {"mouse press and release on the last item",
         [&] {
             QTest::mousePress(list->viewport(), Qt::LeftButton, {}, itemCentre(3));
             QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, itemCentre(3));
         },
         {{kList, 3}},
         3},
        {"mouse click on another item",
         [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemCentre(1)); },
         {{kList, 1}},
         1},
        {"arrow key", [&] { QTest::keyClick(list, Qt::Key_Down); }, {{kList, 2}}, 2},
        {"Home key", [&] { QTest::keyClick(list, Qt::Key_Home); }, {{kList, 0}}, 0},
        // A single-selection list box keeps its selection: Ctrl with a click does not clear it.
        {"Ctrl+click on the selected item",
         [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, itemCentre(0)); },
         {},
         0},
        {"drop-down list, arrow key", [&] { QTest::keyClick(combo, Qt::Key_Down); }, {{kCombo, 1}}, 1},
        {"drop-down list, mouse in the opened list",
         [&] {
             // The first click opens the popup. An ASSERT failing inside this lambda returns only
             // from the lambda, so the loop still goes on to check the outcome.
             QTest::mouseClick(combo, Qt::LeftButton);
             QAbstractItemView* view = combo->view();
             ASSERT_TRUE(view->isVisible()) << "the list did not open";
             // An opened list takes no release within a double-click time of its opening.
             QTest::qWait(QApplication::doubleClickInterval() + 50);
             // Row 3 of the popup view's model is the fourth item, "three".
             const QPoint at = view->visualRect(view->model()->index(3, 0)).center();
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
         },
         {{kCombo, 3}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        c.act();
        // The counts are compared first, and then only the common prefix, so a missing or extra
        // notice cannot index past either vector.
        EXPECT_EQ(seen.size(), c.expected.size());
        for (std::size_t i = 0; i < std::min(seen.size(), c.expected.size()); ++i) {
            EXPECT_EQ(seen[i].id, c.expected[i].id);
            EXPECT_EQ(seen[i].selection, c.expected[i].selection) << "what the procedure read while handling";
        }
        // When no notice is expected the case concerns the list, so the list's selection is the
        // one checked.
        const int id = c.expected.empty() ? kList : c.expected.front().id;
        EXPECT_EQ(host->Selection(id), c.selectedAfter);
    }
}

TEST_F(DialogHostTest, RadioButtonsExcludeEachOtherWithinTheirGroupOnly) {
    // C in the second group is checked from code before A is clicked, so the click in the first
    // group must leave C as it is.
    host->SetCheck(kRadioC, true);
    QTest::mouseClick(Widget<QRadioButton>(kRadioA), Qt::LeftButton);
    EXPECT_TRUE(host->IsChecked(kRadioA));
    EXPECT_TRUE(host->IsChecked(kRadioC)) << "another group is left alone";

    QTest::mouseClick(Widget<QRadioButton>(kRadioB), Qt::LeftButton);
    // B shares A's group, so clicking B clears A.
    EXPECT_FALSE(host->IsChecked(kRadioA));
    EXPECT_TRUE(host->IsChecked(kRadioB));

    // Clicking the checked button keeps it checked.
    QTest::mouseClick(Widget<QRadioButton>(kRadioB), Qt::LeftButton);
    EXPECT_TRUE(host->IsChecked(kRadioB));

    // From code only the named button changes.
    host->SetCheck(kRadioA, true);
    EXPECT_TRUE(host->IsChecked(kRadioA));
    EXPECT_TRUE(host->IsChecked(kRadioB));

    // There are three commands, one per click, including the click on an already checked B; the
    // SetCheck calls add none.
    const std::vector<Received> expected = {
        {"command", kRadioA, kBnClicked}, {"command", kRadioB, kBnClicked}, {"command", kRadioB, kBnClicked}};
    EXPECT_EQ(Commands(), expected);
}

TEST_F(DialogHostTest, DisabledAndHiddenControlsKeepTheirValues) {
    // SetCheck works on a disabled box and SetItemText on a hidden edit; both values are read back
    // below.
    host->SetCheck(kDisabledCheck, true);
    host->SetItemText(kHidden, u"hidden text");
    host->SetItemText(kEdit, u"kept");
    host->Enable(kEdit, false);
    host->Show(kEdit, false);
    EXPECT_TRUE(host->IsChecked(kDisabledCheck));
    EXPECT_EQ(host->ItemText(kHidden), u"hidden text");
    EXPECT_EQ(host->ItemText(kEdit), u"kept");
    EXPECT_FALSE(host->IsEnabled(kEdit));
    EXPECT_FALSE(host->IsVisible(kEdit));
    host->Enable(kEdit, true);
    host->Show(kEdit, true);
    EXPECT_TRUE(host->IsEnabled(kEdit));
    EXPECT_TRUE(host->IsVisible(kEdit));

    // A disabled box takes no clicks.
    QTest::mouseClick(Widget<QCheckBox>(kDisabledCheck), Qt::LeftButton);
    EXPECT_TRUE(host->IsChecked(kDisabledCheck));
    // Neither the code changes nor the refused click produced a notification.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(DialogHostTest, EightBitTextsReadBackByteForByte) {
    // Every byte value from 1 to 255, so the round trip covers the whole 8-bit range except zero.
    std::string every;
    for (int c = 1; c < 256; ++c) {
        every.push_back(static_cast<char>(c));
    }
    host->SetItemText8(kEdit, every);
    EXPECT_EQ(host->ItemText8(kEdit), every);
    host->SetItemText(kEdit, u"Ab\u00e9\u0416z");  // U+0416 has no 8-bit code
    // The é goes out as its single byte, and the character without an 8-bit code comes back as a
    // question mark.
    EXPECT_EQ(host->ItemText8(kEdit), "Ab\xe9?z");
}

TEST_F(DialogHostTest, EditStylesActOnTypedText) {
    // Of the typed "1a2-", only the digits are accepted, so the edit holds "12".
    QTest::keyClicks(Widget<QLineEdit>(kDigits), "1a2-");
    EXPECT_EQ(host->ItemText(kDigits), u"12");
    QTest::keyClicks(Widget<QLineEdit>(kUpper), "ab1");
    EXPECT_EQ(host->ItemText(kUpper), u"AB1");
    // Code may put anything into a digits-only edit, as SetDlgItemText can; an upper-case edit shows
    // text from code in capitals too, as ES_UPPERCASE does.
    host->SetItemText(kDigits, u"x9");
    EXPECT_EQ(host->ItemText(kDigits), u"x9");
    host->SetItemText(kUpper, u"gate 2\u00e9");
    EXPECT_EQ(host->ItemText(kUpper), u"GATE 2\u00c9");
    // After the text "x9" set from code, the caret at the end is at position 2.
    host->MoveCaretToEnd(kDigits);
    EXPECT_EQ(Widget<QLineEdit>(kDigits)->cursorPosition(), 2);
}

TEST_F(DialogHostTest, EditsRefuseWhatGoesBeyondTheirLimitAndReportTheCaretInWindowsCharacters) {
    // With a limit of 4, typing six characters keeps the first four and drops the rest.
    host->SetTextLimit(kEdit, 4);
    QTest::keyClicks(Widget<QLineEdit>(kEdit), "abcdef");
    EXPECT_EQ(host->ItemText(kEdit), u"abcd");
    host->SetCaretPosition(kEdit, 2);
    EXPECT_EQ(host->CaretPosition(kEdit), 2);
    EXPECT_EQ(Widget<QLineEdit>(kEdit)->cursorPosition(), 2);

    // A line break counts two, as CR LF does in the text the host reports.
    host->SetTextLimit(kMultiLineEdit, 6);
    host->SetItemText(kMultiLineEdit, u"ab\r\nc");
    host->SetCaretPosition(kMultiLineEdit, 4);
    // The widget stores the line break as a single character. Host position 4, just after CR LF,
    // is therefore widget position 3: a, b, break.
    EXPECT_EQ(Widget<QPlainTextEdit>(kMultiLineEdit)->textCursor().position(), 3);
    EXPECT_EQ(host->CaretPosition(kMultiLineEdit), 4);
    // The limit is 6, and the text already counts five (a, b, CR, LF, c). That leaves room for one
    // more, so "x" goes in at the caret and "y" and "z" are refused.
    QTest::keyClicks(Widget<QPlainTextEdit>(kMultiLineEdit), "xyz");
    EXPECT_EQ(host->ItemText(kMultiLineEdit), u"ab\r\nxc");
    // With the x inserted, the caret sits at 5 in the host's CR LF count.
    EXPECT_EQ(host->CaretPosition(kMultiLineEdit), 5);
}

TEST_F(DialogHostTest, ListsKeepItemsDataAndSelection) {
    EXPECT_EQ(host->AddItem(kCombo, u"one"), 0);
    EXPECT_EQ(host->AddItem(kCombo, u"two"), 1);
    EXPECT_EQ(host->Selection(kCombo), kNoSelection) << "adding items selects nothing";
    host->SetItemData(kCombo, 1, 4711);
    EXPECT_EQ(host->ItemData(kCombo, 1), 4711);
    EXPECT_EQ(host->ItemData(kCombo, 0), 0);
    // An index past the end reads -1 as its data, while an item never given data reads 0;
    // ItemString past the end reads empty.
    EXPECT_EQ(host->ItemData(kCombo, 2), -1);
    EXPECT_EQ(host->ItemCount(kCombo), 2);
    EXPECT_EQ(host->ItemString(kCombo, 1), u"two");
    EXPECT_EQ(host->ItemString(kCombo, 5), u"");

    for (const int list : {kCombo, kList}) {
        SCOPED_TRACE(list);
        host->ClearItems(list);
        host->AddItem(list, u"a");
        host->AddItem(list, u"b");
        host->SetSelection(list, 1);
        EXPECT_EQ(host->Selection(list), 1);
        // When kList is under test, kCombo was emptied at the end of the previous pass, so the
        // combo's text reads empty.
        EXPECT_EQ(host->ItemText(kCombo), list == kCombo ? u"b" : u"");
        host->SetSelection(list, 7);
        EXPECT_EQ(host->Selection(list), kNoSelection) << "an index outside the list clears the selection";
        host->SetSelection(list, 0);
        host->SetSelection(list, kNoSelection);
        EXPECT_EQ(host->Selection(list), kNoSelection);
        host->ClearItems(list);
        EXPECT_EQ(host->ItemCount(list), 0);
    }
    // Everything here came from code, so no selection change was notified.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(DialogHostTest, TimePickerKeepsTheDateAndRefusesImpossibleTimes) {
    const TimeField value{2026, 12, 5, 11, 0, 30, 15, 0};
    host->SetTimeRange(kTime, TimeField{2026, 12, 5, 11, 0, 0, 1, 0}, TimeField{2026, 12, 5, 11, 1, 0, 0, 0});
    host->SetTime(kTime, value);
    EXPECT_EQ(host->Time(kTime), value);
    // The text shows hours, minutes and seconds with the hour unpadded, taken from the value's
    // fields 0, 30 and 15.
    EXPECT_EQ(host->ItemText(kTime), u"0:30:15");
    // This value puts 25 in the hour field, which no clock time has, so the picker keeps the
    // earlier value.
    host->SetTime(kTime, TimeField{2026, 12, 5, 11, 25, 0, 0, 0});
    EXPECT_EQ(host->Time(kTime), value);
}

TEST_F(DialogHostTest, UpDownStepsItsBuddyAndReadsWhatWasTyped) {
    host->SetUpDownRange(kUpDown, 0, 10);
    host->SetUpDownValue(kUpDown, 4);
    // Setting the value writes it into the buddy edit as text, without any notification.
    EXPECT_EQ(host->ItemText(kBuddy), u"4");
    EXPECT_TRUE(Commands().empty());

    // The arrows sit inside the buddy's right end.
    EXPECT_EQ(host->ControlWidget(kUpDown)->geometry().right(),
              host->ControlWidget(kBuddy)->geometry().right() + host->ControlWidget(kUpDown)->width());
    const QList<QToolButton*> arrows = host->ControlWidget(kUpDown)->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    // The up arrow is found by its arrow type rather than by its place in the list of child
    // buttons.
    QToolButton* up = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(host->ItemText(kBuddy), u"5");
    EXPECT_EQ(host->UpDownValue(kUpDown), 5);
    // Stepping changes the buddy's text. This reaches the procedure as the buddy's kEnUpdate, not
    // as a notice from the up-down.
    const std::vector<Received> stepped = {{"command", kBuddy, kEnUpdate}};
    EXPECT_EQ(Commands(), stepped);

    host->SetItemText(kBuddy, u"99");
    EXPECT_EQ(host->UpDownValue(kUpDown), 10) << "a typed number is kept in range";
    host->SetUpDownValue(kUpDown, -3);
    // -3 lies below the range's 0 and is raised to it.
    EXPECT_EQ(host->UpDownValue(kUpDown), 0);
    QTest::mouseClick(up == arrows[0] ? arrows[1] : arrows[0], Qt::LeftButton);
    EXPECT_EQ(host->ItemText(kBuddy), u"0") << "the down arrow stops at the bottom of the range";
    // The arrow keys in the buddy step it too.
    QTest::keyClick(Widget<QLineEdit>(kBuddy), Qt::Key_Up);
    QTest::keyClick(Widget<QLineEdit>(kBuddy), Qt::Key_Up);
    // From 0, two Up keys in the buddy give 2.
    EXPECT_EQ(host->UpDownValue(kUpDown), 2);
}

TEST_F(DialogHostTest, ProgressIsKeptInRange) {
    host->SetProgressRange(kProgress, 0, 40);
    host->SetProgress(kProgress, 25);
    EXPECT_EQ(Widget<QProgressBar>(kProgress)->value(), 25);
    host->SetProgress(kProgress, 41);
    // A value past the range's top of 40 is held at 40 rather than refused.
    EXPECT_EQ(Widget<QProgressBar>(kProgress)->value(), 40);
}

TEST_F(DialogHostTest, TimersTickUntilKilled) {
    host->SetTimer(1, 1);
    // qWaitFor runs the event loop until the first tick is recorded or five seconds pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Commands().empty(); }, 5000));
    // A tick arrives as a "timer" event carrying the timer's id and a zero code.
    EXPECT_EQ(Commands().front(), (Received{"timer", 1, 0}));

    // Once killed, timer 1 stays quiet while a slower timer 2 comes round twice.
    host->KillTimer(1);
    procedure.events.clear();
    host->SetTimer(2, 20);
    // The test waits for two events, and the loop below fails if any of them came from timer 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Commands().size() >= 2; }, 5000));
    for (const Received& event : Commands()) {
        EXPECT_EQ(event, (Received{"timer", 2, 0}));
    }
    host->KillTimer(2);
}

TEST_F(DialogHostTest, CloseBoxAsksTheProcedureAndEscapeSendsCancel) {
    // There are three closes from the close box and one Escape press, with the close handler
    // answering true from the third close on. The recorded events alternate close and kIdCancel
    // clicks, and the window stays open throughout.
    host->Window()->close();
    host->Window()->close();
    procedure.onClose = [] { return true; };
    host->Window()->close();
    QTest::keyClick(host->Window(), Qt::Key_Escape);
    const std::vector<Received> expected = {{"close", 0, 0}, {"command", kIdCancel, kBnClicked},
                                            {"close", 0, 0}, {"command", kIdCancel, kBnClicked},
                                            {"close", 0, 0}, {"command", kIdCancel, kBnClicked}};
    EXPECT_EQ(Commands(), expected);
    EXPECT_TRUE(host->Window()->isVisible()) << "only EndDialog closes the window";
}

TEST_F(DialogHostTest, SendCommandReachesTheProcedureAtOnce) {
    // SendCommand delivers at once: the event is recorded before the call returns, without the
    // event loop running.
    EXPECT_TRUE(host->SendCommand(kCheck, kBnClicked));
    EXPECT_EQ(Commands(), (std::vector<Received>{{"command", kCheck, kBnClicked}}));
}

TEST_F(DialogHostTest, MenuCommandsComeFromTheUsersChoice) {
    host->SetMenu(kMenu.resourceId);
    QMenuBar* bar = host->MenuBar();
    ASSERT_NE(bar, nullptr);
    // Each popup is a top-level action of the bar, in template order.
    const QList<QAction*> popups = bar->actions();
    ASSERT_EQ(popups.size(), 2);
    EXPECT_EQ(popups[0]->text(), QStringLiteral("File"));
    // Popups are addressed by position and items by command id, so 1 is Help and 501 is Quit.
    host->SetMenuPopupText(1, u"Hilfe");
    host->SetMenuItemText(501, u"Ende ");
    EXPECT_EQ(popups[1]->text(), QStringLiteral("Hilfe"));
    // Each item's action is found by an object name built from its command id.
    auto* quit = bar->findChild<QAction*>(QStringLiteral("command_501"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), QStringLiteral("Ende "));
    EXPECT_TRUE(Commands().empty());
    // Triggering the action stands in for the user's choice and gives a command with kMenuCommand
    // as its code.
    quit->trigger();
    EXPECT_EQ(Commands(), (std::vector<Received>{{"command", 501, kMenuCommand}}));
    // The window grows by the menu bar (once the window system has resized it); the client area keeps
    // the template's size.
    const int expectedHeight =
        bar->sizeHint().height() + DialogRectToPixels(kDialog.rect, host->BaseUnits()).height();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->Window()->height() == expectedHeight; }, 5000))
        << host->Window()->height() << " instead of " << expectedHeight;
}

TEST_F(DialogHostTest, PagesSitBelowTheTabsAndAreDestroyedWithTheirValues) {
    host->InsertTab(kTabs, 0, u" First ");
    // White page background; the grab below checks two opposite corners for it.
    page.background = 0xFFFFFF;
    std::u16string readOnDestroy;
    // Reads the edit while the page is being destroyed, showing that its controls still hold their
    // values when the procedure is told.
    page.onDestroy = [&](DialogHost& pageHost) { readOnDestroy = pageHost.ItemText(kPageEdit); };
    // The page is made inside the tab control kTabs of the main window and reports to its own
    // recording procedure.
    DialogHost* child = services.CreateChildDialog(*host, kTabs, kPage, page);
    ASSERT_NE(child, nullptr);
    QtDialogHost* childHost = services.HostOf(child);
    ASSERT_NE(childHost, nullptr);

    TabFrame* frame = host->TabControl(kTabs);
    QWidget* pageWidget = childHost->Window();
    EXPECT_EQ(pageWidget->parentWidget(), frame);
    EXPECT_TRUE(pageWidget->isVisible());
    // The page's top is no higher than the bottom of the tab bar, and the whole page lies inside
    // the frame.
    EXPECT_GE(pageWidget->y(), frame->Bar()->geometry().bottom());
    EXPECT_TRUE(frame->rect().contains(pageWidget->geometry()));
    // The page is painted in its colour, and its controls keep the application's palette, so that
    // the style's cached pictures of them serve every page built later.
    const QImage picture = pageWidget->grab().toImage();
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(picture.width() - 1, picture.height() - 1), QColor(Qt::white));
    for (QWidget* control : pageWidget->findChildren<QWidget*>()) {
        EXPECT_EQ(control->palette().cacheKey(), QApplication::palette(control).cacheKey())
            << control->objectName().toStdString();
    }
    // Building and showing the page sent its procedure nothing.
    EXPECT_EQ(page.events, (std::vector<Received>{}));

    child->SetItemText(kPageEdit, u"kept");
    services.DestroyChildDialog(child);
    EXPECT_EQ(readOnDestroy, u"kept");
    // Cleared so that the page made below, destroyed with the window in TearDown, does not write
    // to readOnDestroy after this function has returned.
    page.onDestroy = nullptr;
    EXPECT_EQ(services.HostOf(child), nullptr);
    // No widget named after the page template's id is left in the frame.
    EXPECT_EQ(frame->findChild<QWidget*>(QStringLiteral("dialog_901")), nullptr);
    // The window a page lived in may make the next one.
    EXPECT_NE(services.CreateChildDialog(*host, kTabs, kPage, page), nullptr);
    // A child dialog needs a tab control as its parent control, so an edit id yields null.
    EXPECT_EQ(services.CreateChildDialog(*host, kEdit, kPage, page), nullptr) << "not a tab control";
}

TEST_F(DialogHostTest, DeviceChangeReachesTopLevelWindowsOnly) {
    ASSERT_NE(services.CreateChildDialog(*host, kTabs, kPage, page), nullptr);
    // One "device" event reaches the main window's procedure, while the page inside it receives
    // none.
    services.BroadcastDeviceChange();
    EXPECT_EQ(Commands(), (std::vector<Received>{{"device", 0, 0}}));
    EXPECT_TRUE(page.events.empty());
}

TEST(Resources, EveryLanguageHasItsFlagAndTheWindowItsIcon) {
    // Every language in the catalogue must have a flag bitmap of the size the flag static is
    // given.
    for (const LanguageInfo& info : kLanguages) {
        SCOPED_TRACE(info.flagBitmapId);
        const QPixmap flag = BitmapResource(info.flagBitmapId);
        ASSERT_FALSE(flag.isNull());
        EXPECT_EQ(flag.size(), QSize(30, 20));
    }
    // An id with no resource gives a null pixmap here, and a null icon further down.
    EXPECT_TRUE(BitmapResource(4711).isNull());
    const QIcon icon = IconResource(kMainIconId);
    ASSERT_FALSE(icon.isNull());
    // The icon holds exactly two sizes; requests for other sizes are served from these.
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(48, 48), QSize(256, 256)}));
    // The application and each window get the same icon, whose pictures are decoded once.
    EXPECT_EQ(IconResource(kMainIconId).cacheKey(), icon.cacheKey());
    for (const QSize size : {QSize(48, 48), QSize(256, 256), QSize(16, 16), QSize(512, 512)}) {
        SCOPED_TRACE(size.width());
        const QPixmap picture = icon.pixmap(size);
        ASSERT_FALSE(picture.isNull());
        // A request is met at its own size up to 256 by 256: 16 and 48 come back as asked, while
        // 512 comes back as 256.
        EXPECT_EQ(picture.size(), size.boundedTo(QSize(256, 256)));
        // Not a blank square: the picture has opaque pixels in the middle.
        EXPECT_GT(picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2).alpha(), 0);
    }
    EXPECT_TRUE(IconResource(4711).isNull());
}

// ---- Lifetimes, without the fixture's window

TEST(DialogHostLifetime, APageStillAliveIsDestroyedAfterItsWindow) {
    QtUiServices services(TestMenus);
    std::vector<std::string> order;
    RecordingProcedure window;
    RecordingProcedure page;
    window.onDestroy = [&](DialogHost&) { order.push_back("window"); };
    page.onDestroy = [&](DialogHost&) { order.push_back("page"); };
    QtDialogHost* host = services.OpenDialog(nullptr, kDialog, window);
    ASSERT_NE(services.CreateChildDialog(*host, kTabs, kPage, page), nullptr);
    // Closing the main window destroys its procedure first and then the page still inside it.
    services.CloseDialog(host);
    EXPECT_EQ(order, (std::vector<std::string>{"window", "page"}));
}

TEST(DialogHostLifetime, AModalDialogReturnsWhatItsProcedureEndedItWith) {
    QtUiServices services(TestMenus);
    // Ended while initialising: never shown, still destroyed.
    RecordingProcedure early;
    // EndDialog during init ends the modal run with 7 before the window is shown; only the destroy
    // event is recorded.
    early.onInit = [](DialogHost& host) { host.EndDialog(7); };
    EXPECT_EQ(services.RunModalDialog(nullptr, kDialog, early), 7);
    EXPECT_EQ(early.events, (std::vector<Received>{{"destroy", 0, 0}}));

    // Closed through a posted close request, answered from the message loop.
    RecordingProcedure later;
    bool initFinished = false;
    later.onInit = [&](DialogHost& host) {
        // PostCloseRequest only queues the close, so the check below runs before any close event.
        services.PostCloseRequest(host);
        EXPECT_TRUE(later.events.empty()) << "the close request runs later, not inside the call";
        initFinished = true;
    };
    // The close handler runs from the modal loop after init has returned, and ends the dialog with
    // 5, which RunModalDialog returns.
    later.onClose = [&] {
        EXPECT_TRUE(initFinished);
        later.host_->EndDialog(5);
        return true;
    };
    EXPECT_EQ(services.RunModalDialog(nullptr, kDialog, later), 5);
    EXPECT_EQ(later.events, (std::vector<Received>{{"close", 0, 0}, {"destroy", 0, 0}}));
}

TEST(DialogHostLifetime, APageMayBeDestroyedFromItsOwnHandler) {
    QtUiServices services(TestMenus);
    RecordingProcedure window;
    QtDialogHost* host = services.OpenDialog(nullptr, kDialog, window);
    RecordingProcedure page;
    DialogHost* child = services.CreateChildDialog(*host, kTabs, kPage, page);
    ASSERT_NE(child, nullptr);
    // Any command from the page destroys the page from inside its own handler.
    page.onCommand = [&](int, int) { services.DestroyChildDialog(child); };
    auto* edit = services.HostOf(child)->ControlWidget(kPageEdit);
    // A key typed into the page's edit produces a command, so the page is destroyed within this
    // call.
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(services.HostOf(child), nullptr);
    // The last event the page saw is its own destroy.
    EXPECT_EQ(page.events.back(), (Received{"destroy", 0, 0}));
    QApplication::processEvents();  // the deferred deletion
    services.CloseDialog(host);
}

// A field's screen-reader name is its label's text, and follows it when the procedure re-texts the
// label (as on a language change); a field without a label in a dialog is named by the title.
TEST_F(DialogHostTest, FieldsAreNamedByTheLabelBeforeThemAndFollowItsText) {
    // Asks Qt's accessibility layer for the name a screen reader would speak.
    const auto name = [this](int id) {
        return QAccessible::queryAccessibleInterface(host->ControlWidget(id))->text(QAccessible::Name);
    };
    EXPECT_EQ(name(kEdit), QStringLiteral("Label"));
    EXPECT_EQ(name(kDigits), QStringLiteral("Label"));  // past the edit before it, to the same label
    EXPECT_EQ(name(kTime), QStringLiteral("D"));        // the radio button of its row
    host->SetItemText(kLabel, u"Имя:");
    host->SetItemText(kRadioD, u"&Delay");
    EXPECT_EQ(name(kEdit), QStringLiteral("Имя:"));
    EXPECT_EQ(name(kUpper), QStringLiteral("Имя:"));
    EXPECT_EQ(name(kTime), QStringLiteral("Delay")) << "a mnemonic mark is not spoken";
    // Each of these reads "Delay" once D is re-texted, so the names are taken at query time, not
    // fixed when the dialog was built.
    EXPECT_EQ(name(kBuddy), QStringLiteral("Delay"));
    EXPECT_EQ(name(kUpDown), QStringLiteral("Delay"));
    EXPECT_EQ(name(kList), QStringLiteral("Delay"));
    // For the combo, the name is read from the widget's accessibleName property.
    EXPECT_EQ(host->ControlWidget(kCombo)->accessibleName(), QStringLiteral("Delay"));
    // The label is the text label's buddy: the "labelled by" relation a Linux screen reader reads.
    EXPECT_EQ(Widget<QLabel>(kLabel)->buddy(), host->ControlWidget(kEdit));

    // A second dialog with a single edit and no label, so the edit can only be named from the
    // window title.
    static constexpr ControlTemplate lone[] = {{kEdit, ControlClass::Edit, u"", {5, 5, 60, 12}, kTabStop}};
    static constexpr DialogTemplate loneDialog{902, u"", {0, 0, 100, 40}, u"Ms Shell Dlg", 8, kDialogCaption, lone};
    RecordingProcedure entry;
    // The title is set during init over the template's empty title, and the edit's name follows
    // it.
    entry.onInit = [](DialogHost& dialog) { dialog.SetTitle(u"Entering the password"); };
    QtDialogHost* other = services.OpenDialog(nullptr, loneDialog, entry);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(other->ControlWidget(kEdit))->text(QAccessible::Name),
              QStringLiteral("Entering the password"));
    services.CloseDialog(other);
}

// A time picker is one tab stop, as on Windows: Left and Right move between hours, minutes and
// seconds, Up steps the one chosen, and Tab leaves the picker at once.
TEST_F(DialogHostTest, ATimePickerMovesBetweenItsPartsWithLeftAndRightAndIsOneTabStop) {
    auto* picker = Widget<QTimeEdit>(kTime);
    ASSERT_NE(picker, nullptr);
    // Minute 1 and second 30, so the Up press in the minute part below must give minute 2.
    host->SetTime(kTime, TimeField{0, 0, 0, 0, 0, 1, 30, 0});
    // Keys go to the focused widget of the active window, so the test waits for activation before
    // typing.
    host->Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host->Window()));
    picker->setFocus(Qt::TabFocusReason);
    // Starting at the hour part means the first Right lands on the minutes.
    picker->setCurrentSectionIndex(0);
    QTest::keyClick(picker, Qt::Key_Right);
    EXPECT_EQ(picker->currentSection(), QDateTimeEdit::MinuteSection);
    QTest::keyClick(picker, Qt::Key_Up);
    EXPECT_EQ(host->Time(kTime).minute, 2);
    QTest::keyClick(picker, Qt::Key_Right);
    QTest::keyClick(picker, Qt::Key_Right);  // stays on the last part
    EXPECT_EQ(picker->currentSection(), QDateTimeEdit::SecondSection);
    QTest::keyClick(picker, Qt::Key_Left);
    EXPECT_EQ(picker->currentSection(), QDateTimeEdit::MinuteSection);
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), picker) << "Tab left the picker in one press";
}

// How many pixels of `area` (in `client`'s coordinates) differ between two pictures of `client`.
int DifferingPixels(const QImage& a, const QImage& b, const QRect& area) {
    int count = 0;
    // The area is clipped to the first picture's bounds, so b must be at least as large as a.
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), a.height() - 1); ++y) {
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), a.width() - 1); ++x) {
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return count;
}

// The focus is seen on every control: a default button with the focus differs from one without it
// by a whole frame around it, and so does a list.
TEST_F(DialogHostTest, TheFocusIsFramedOnADefaultButtonAndOnAList) {
    host->Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host->Window()));
    // The OK button's parent is grabbed whole, so each picture covers the control and the margin
    // around it.
    QWidget* client = host->ControlWidget(kIdOk)->parentWidget();
    for (const int id : {static_cast<int>(kIdOk), static_cast<int>(kList)}) {
        SCOPED_TRACE(id);
        QWidget* control = host->ControlWidget(id);
        // Focus moves to the edit first, so the "without" picture shows the control unfocused.
        host->ControlWidget(kEdit)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage without = client->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage with = client->grab().toImage();
        // Two pixels on every side of the control, where a focus frame would be drawn.
        const QRect around = control->geometry().adjusted(-2, -2, 2, 2);
        // Roughly one pixel line around the area's edge. For example, a 40 by 14 control widens to
        // 44 by 18 and needs at least 2 × (44 + 18) = 124 differing pixels.
        const int perimeter = 2 * (around.width() + around.height());
        EXPECT_GE(DifferingPixels(without, with, around), perimeter) << "no frame shows the focus";
    }
}

}  // namespace
}  // namespace korvan
