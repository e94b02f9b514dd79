// The Win32 dialog host over real windows: controls built from the tables, changes from code that
// stay silent, user actions that notify as Win32 does, and each kind of control.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/dialog_template_builder.h"
#include "ui/dialog_host.h"
#include "ui/templates/service_templates.h"
#include "ui/templates/templates.h"
#include "win32_test_support.h"

namespace korvan {
namespace {

using test::Event;
using test::PumpPending;
using test::PumpUntil;
using test::RecordingProcedure;
using test::TestWindow;
using namespace test;  // the ids of EveryControlTemplate

// Reads the window class name of a control into a zero-filled 64-character buffer, so a longer
// name comes back cut short and a failed call gives an empty string.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Maps a template control kind to the class name Win32 reports for the created control; both
// static kinds share "Static", and the caller compares without regard to case.
const wchar_t* ExpectedClass(ControlClass kind) {
    switch (kind) {
        case ControlClass::Static:
        case ControlClass::StaticBitmap:
            return L"Static";
        case ControlClass::Edit:
            return L"Edit";
        case ControlClass::ComboDropDownList:
            return L"ComboBox";
        case ControlClass::ListBox:
            return L"ListBox";
        case ControlClass::Tab:
            return WC_TABCONTROLW;
        case ControlClass::TimePicker:
            return DATETIMEPICK_CLASSW;
        case ControlClass::UpDown:
            return UPDOWN_CLASSW;
        case ControlClass::Progress:
            return PROGRESS_CLASSW;
        // Every kind not listed above falls here, such as CheckBox, RadioButton and DefPushButton,
        // so each of them is expected to be a "Button".
        default:
            return L"Button";
    }
}

// Fixture that opens one TestWindow over EveryControlTemplate for each test. The members are
// declared in the order they must be built: window needs services and procedure, and host refers
// into window.
class DialogHostTest : public ::testing::Test {
  protected:
    Win32UiServices services{Instance()};
    RecordingProcedure procedure;
    TestWindow window{services, EveryControlTemplate(), procedure};
    // A reference into window's host, valid only while window lives; a test that destroys the
    // window itself must not use it afterwards.
    DialogHost& host = window.Host();
};

// ---- Built from the tables

TEST(DialogHostTables, EveryDialogIsCreatedWithItsControlsInTheirInitialStates) {
    Win32UiServices services(Instance());
    // Pages are children: they get a plain window as parent here.
    HWND parent = CreateWindowExW(0, L"Static", L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 1000, 700, nullptr,
                                  nullptr, Instance(), nullptr);
    // The application's dialog tables plus the test-only template, so every control kind is
    // created at least once.
    std::vector<const DialogTemplate*> dialogs(AllDialogTemplates().begin(), AllDialogTemplates().end());
    dialogs.push_back(&EveryControlTemplate());
    for (const DialogTemplate* dialog : dialogs) {
        // Each failure then names the dialog's resource id, and below the control id, in its
        // message.
        SCOPED_TRACE(dialog->resourceId);
        RecordingProcedure procedure;
        // The template bytes are built fresh for each dialog and stay alive in this scope until
        // the dialog is destroyed at the end of the iteration.
        const DialogTemplateBuffer buffer(*dialog);
        // The creation record reaches Win32DialogProc through the lParam of
        // CreateDialogIndirectParamW; like the buffer, it is a local that outlives the dialog.
        Win32DialogCreation creation{dialog, &procedure, &services, Instance(), false};
        // Child-page templates need a parent window; every other template is created with no
        // owner.
        HWND window =
            CreateDialogIndirectParamW(Instance(), buffer.Get(), dialog->Has(kDialogChild) ? parent : nullptr,
                                       &Win32DialogProc, reinterpret_cast<LPARAM>(&creation));
        ASSERT_NE(window, nullptr);
        // Each creation must reach the procedure's init exactly once.
        EXPECT_EQ(procedure.Count(Event::kInit), 1);
        int bitmaps = 0;
        for (const ControlTemplate& control : dialog->controls) {
            // Controls with id -1 cannot be found with GetDlgItem, so they are not checked.
            if (control.id == -1) {
                continue;
            }
            SCOPED_TRACE(control.id);
            HWND item = GetDlgItem(window, control.id);
            ASSERT_NE(item, nullptr);
            // Compared without case, so only the letters of the reported class name must match,
            // not their capitals.
            EXPECT_EQ(lstrcmpiW(ClassOf(item).c_str(), ExpectedClass(control.kind)), 0);
            // The enabled and visible states right after creation must follow the template's
            // kInitiallyDisabled and kInitiallyHidden flags.
            EXPECT_EQ(procedure.host->IsEnabled(control.id), !control.Has(kInitiallyDisabled));
            EXPECT_EQ(procedure.host->IsVisible(control.id), !control.Has(kInitiallyHidden));
        }
        // Every bitmap static shows its picture from the resources: the flags are 30 x 20 pixels,
        // the About window's pictures 185 x 71 and 144 x 228. The statics come in template order.
        std::vector<std::pair<LONG, LONG>> expectedSizes;
        // Builds one expected size per bitmap static, in template order; the two About image ids
        // get their own sizes and any other image id gets the flag size.
        for (const ControlTemplate& control : dialog->controls) {
            if (control.kind == ControlClass::StaticBitmap) {
                expectedSizes.push_back(control.imageId == kAboutBannerBitmapId ? std::pair<LONG, LONG>{185, 71}
                                        : control.imageId == kAboutSideBitmapId ? std::pair<LONG, LONG>{144, 228}
                                                                                : std::pair<LONG, LONG>{30, 20});
            }
        }
        // Walks the children in window order and takes the nth SS_BITMAP static as the nth
        // expected size, which lines up only while the bitmap statics keep their template order
        // among the children.
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            // The static type is a value inside SS_TYPEMASK, not a set of flags, so it is masked
            // and compared whole; testing SS_BITMAP as a bit would also match other types.
            if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP) {
                continue;
            }
            auto* image = reinterpret_cast<HBITMAP>(SendMessageW(child, STM_GETIMAGE, IMAGE_BITMAP, 0));
            ASSERT_NE(image, nullptr);
            BITMAP info{};
            GetObjectW(image, sizeof info, &info);
            // The index guard keeps extra bitmaps from reading past expectedSizes; a mismatch in
            // count is reported by the total check after the loop.
            if (static_cast<std::size_t>(bitmaps) < expectedSizes.size()) {
                EXPECT_EQ(info.bmWidth, expectedSizes[static_cast<std::size_t>(bitmaps)].first);
                EXPECT_EQ(info.bmHeight, expectedSizes[static_cast<std::size_t>(bitmaps)].second);
            }
            ++bitmaps;
        }
        // Counts the bitmap statics in the template, so the count found among the children must
        // match it.
        int expectedBitmaps = 0;
        for (const ControlTemplate& control : dialog->controls) {
            expectedBitmaps += control.kind == ControlClass::StaticBitmap ? 1 : 0;
        }
        EXPECT_EQ(bitmaps, expectedBitmaps);
        // Each dialog is destroyed before the next one is built; the shared parent is destroyed
        // after the loop.
        DestroyWindow(window);
    }
    DestroyWindow(parent);
}

// The texts and resource id 900 come straight from EveryControlTemplate, with no procedure code
// setting them.
TEST_F(DialogHostTest, TemplateTextsAreShown) {
    EXPECT_EQ(host.Title(), u"Every control");
    EXPECT_EQ(host.ItemText(kLabel), u"Label");
    EXPECT_EQ(host.ItemText(kPush), u"Push");
    EXPECT_EQ(host.ResourceId(), 900);
}

// ---- What every host keeps

TEST_F(DialogHostTest, ChangesFromCodeSendNoNotification) {
    // Several of these calls, such as setting an edit's text, make a real Win32 control notify its
    // parent, so the host has to keep every one of those notifications from reaching the
    // procedure.
    host.SetItemText(kEdit, u"typed by code");
    host.SetItemText8(kDigitsDisabled, "123");
    host.MoveCaretToEnd(kEdit);
    host.SetCheck(kCheck, true);
    host.SetCheck(kRadioA2, true);
    host.AddItem(kCombo, u"one");
    host.AddItem(kCombo, u"two");
    host.SetSelection(kCombo, 1);
    host.AddItem(kList, u"one");
    host.SetSelection(kList, 0);
    host.ClearItems(kList);
    host.InsertTab(kTabs, 0, u"first");
    host.InsertTab(kTabs, 1, u"second");
    host.SetTabText(kTabs, 1, u"renamed");
    host.SetUpDownRange(kSpin, 0, 10);
    host.SetUpDownValue(kSpin, 5);
    host.SetTime(kTime, TimeField{2024, 5, 3, 17, 0, 30, 15, 0});
    host.Enable(kEdit, false);
    host.Show(kEdit, false);
    // Delivers anything posted by the calls above, so a queued notification would be recorded
    // before the checks.
    PumpPending();
    EXPECT_TRUE(procedure.Commands().empty());
    EXPECT_EQ(procedure.Count(Event::kNotify), 0);
}

// One row of the user-action table: prepare fills the control first and may be null, act does what
// a user would on the real window, id and code name the notification expected, and check reads the
// resulting state through the host.
struct UserActionCase {
    const char* name;
    std::function<void(DialogHost&)> prepare;
    std::function<void(TestWindow&)> act;
    int id;
    int code;
    std::function<void(DialogHost&)> check;
};

class UserActionTest : public DialogHostTest, public ::testing::WithParamInterface<UserActionCase> {};

TEST_P(UserActionTest, SendsWhatWin32Sends) {
    const UserActionCase& c = GetParam();
    if (c.prepare) {
        c.prepare(host);
    }
    // Drops the events from creation and from prepare, so only what act causes is looked for.
    procedure.events.clear();
    c.act(window);
    PumpPending();
    // The tab control reports through WM_NOTIFY and every other control in the table through
    // WM_COMMAND, so the expected kind is chosen by the id.
    const Event expected{c.id == kTabs ? Event::kNotify : Event::kCommand, c.id, c.code};
    bool seen = false;
    for (const Event& e : procedure.events) {
        // Any one matching event is enough; other events and their order are not checked.
        seen = seen || e == expected;
    }
    EXPECT_TRUE(seen) << "no notification " << c.code << " from " << c.id;
    c.check(host);
}

// BM_CLICK makes the button act as if the user clicked it, including the click notification to its
// parent.
void Click(TestWindow& w, int id) {
    SendMessageW(w.Item(id), BM_CLICK, 0, 0);
}

// A key press followed by its release; the release's lParam has a repeat count of 1 and sets the
// previous-state and transition bits, as a real key release does.
void Key(TestWindow& w, int id, WPARAM key) {
    SendMessageW(w.Item(id), WM_KEYDOWN, key, 1);
    SendMessageW(w.Item(id), WM_KEYUP, key, 0xC0000001);
}

// Three items with the first selected, so one down-arrow key moves the selection to index 1, which
// the cases check.
void FillList(DialogHost& h, int id) {
    for (const char16_t* text : {u"zero", u"one", u"two"}) {
        h.AddItem(id, text);
    }
    h.SetSelection(id, 0);
}

// The last lambda names each instance by its name field, so a failure shows as, for example,
// check_box_click.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserActionTest,
    ::testing::Values(UserActionCase{"check_box_click", nullptr, [](TestWindow& w) { Click(w, kCheck); },
                                     kCheck, kBnClicked,
                                     [](DialogHost& h) { EXPECT_TRUE(h.IsChecked(kCheck)); }},
                      UserActionCase{"push_button_click", nullptr, [](TestWindow& w) { Click(w, kPush); },
                                     kPush, kBnClicked, [](DialogHost&) {}},
                      UserActionCase{"typing", nullptr,
                                     [](TestWindow& w) { SendMessageW(w.Item(kEdit), WM_CHAR, L'7', 1); },
                                     kEdit, kEnUpdate,
                                     [](DialogHost& h) { EXPECT_EQ(h.ItemText(kEdit), u"7"); }},
                      UserActionCase{"drop_down_list_choice", [](DialogHost& h) { FillList(h, kCombo); },
                                     [](TestWindow& w) { Key(w, kCombo, VK_DOWN); }, kCombo, kCbnSelChange,
                                     [](DialogHost& h) { EXPECT_EQ(h.Selection(kCombo), 1); }},
                      UserActionCase{"list_box_choice", [](DialogHost& h) { FillList(h, kList); },
                                     [](TestWindow& w) { Key(w, kList, VK_DOWN); }, kList, kLbnSelChange,
                                     [](DialogHost& h) { EXPECT_EQ(h.Selection(kList), 1); }},
                      UserActionCase{"tab_choice",
                                     [](DialogHost& h) {
                                         // Two tabs with the first selected, so one right-arrow
                                         // key selects tab 1.
                                         h.InsertTab(kTabs, 0, u"A");
                                         h.InsertTab(kTabs, 1, u"B");
                                     },
                                     [](TestWindow& w) { Key(w, kTabs, VK_RIGHT); }, kTabs, kTcnSelChange,
                                     [](DialogHost& h) { EXPECT_EQ(h.TabSelection(kTabs), 1); }}),
    [](const ::testing::TestParamInfo<UserActionCase>& param) { return std::string(param.param.name); });

// B1 is checked from code first, then A1 and A2 are clicked; the automatic radio buttons uncheck
// each other only inside their own group, so B1 in the other group stays checked.
TEST_F(DialogHostTest, RadioButtonsExcludeEachOtherWithinTheirGroupOnly) {
    host.SetCheck(kRadioB1, true);
    Click(window, kRadioA1);
    EXPECT_TRUE(host.IsChecked(kRadioA1));
    Click(window, kRadioA2);

    EXPECT_FALSE(host.IsChecked(kRadioA1));
    EXPECT_TRUE(host.IsChecked(kRadioA2));
    EXPECT_TRUE(host.IsChecked(kRadioB1)) << "another group is left alone";

    // From code only the button named changes.
    host.SetCheck(kRadioA1, true);
    EXPECT_TRUE(host.IsChecked(kRadioA1));
    EXPECT_TRUE(host.IsChecked(kRadioA2));
}

// kDigitsDisabled starts disabled and kHiddenEdit hidden. Text set while a control is disabled or
// hidden must survive enabling or showing it, and a check mark must survive disabling.
TEST_F(DialogHostTest, DisabledAndHiddenControlsKeepTheirValues) {
    EXPECT_FALSE(host.IsEnabled(kDigitsDisabled));
    host.SetItemText(kDigitsDisabled, u"12345");
    EXPECT_EQ(host.ItemText(kDigitsDisabled), u"12345");
    host.Enable(kDigitsDisabled, true);
    EXPECT_TRUE(host.IsEnabled(kDigitsDisabled));
    EXPECT_EQ(host.ItemText(kDigitsDisabled), u"12345");

    EXPECT_FALSE(host.IsVisible(kHiddenEdit));
    host.SetItemText(kHiddenEdit, u"kept");
    host.Show(kHiddenEdit, true);
    EXPECT_TRUE(host.IsVisible(kHiddenEdit));
    EXPECT_EQ(host.ItemText(kHiddenEdit), u"kept");

    host.SetCheck(kCheck, true);
    host.Enable(kCheck, false);
    EXPECT_TRUE(host.IsChecked(kCheck));
}

// Each byte becomes the UTF-16 unit of the same value: 0xE9 becomes U+00E9, 0x80 becomes U+0080
// and 0xFF becomes U+00FF. ItemText8 maps them back to the very same bytes.
TEST_F(DialogHostTest, EightBitTextsShowEachByteAsItsLatin1Character) {
    const std::string bytes = "A\xE9\x80\xFF z";
    host.SetItemText8(kEdit, bytes);
    EXPECT_EQ(host.ItemText(kEdit), u"A\u00E9\u0080\u00FF z");
    EXPECT_EQ(host.ItemText8(kEdit), bytes);

    // U+0416 is above 0xFF, so no single byte stands for it and it is narrowed to '?'.
    host.SetItemText(kEdit, u"\u0416x");  // a character no byte stands for
    EXPECT_EQ(host.ItemText8(kEdit), "?x");
}

// The control starts disabled, so it is enabled first. The digits-only edit refuses 'a', so typing
// "1a2" leaves "12".
TEST_F(DialogHostTest, TypingIntoADigitsOnlyEditKeepsOnlyDigits) {
    host.Enable(kDigitsDisabled, true);
    HWND edit = window.Item(kDigitsDisabled);
    for (wchar_t c : std::wstring(L"1a2")) {
        SendMessageW(edit, WM_CHAR, c, 1);
    }
    EXPECT_EQ(host.ItemText(kDigitsDisabled), u"12");
}

// With a limit of 4, 'e' and 'f' are refused and the caret ends after 'd' at position 4. The caret
// is then moved to 1 and the limit raised to 5, so 'x' goes in between 'a' and 'b': "axbcd" with
// the caret at 2.
TEST_F(DialogHostTest, AnEditRefusesWhatGoesBeyondItsLimitAndMovesItsCaret) {
    host.SetTextLimit(kEdit, 4);
    HWND edit = window.Item(kEdit);
    for (wchar_t c : std::wstring(L"abcdef")) {
        SendMessageW(edit, WM_CHAR, c, 1);
    }
    EXPECT_EQ(host.ItemText(kEdit), u"abcd");
    EXPECT_EQ(host.CaretPosition(kEdit), 4);
    host.SetCaretPosition(kEdit, 1);
    EXPECT_EQ(host.CaretPosition(kEdit), 1);
    host.SetTextLimit(kEdit, 5);
    SendMessageW(edit, WM_CHAR, L'x', 1);
    EXPECT_EQ(host.ItemText(kEdit), u"axbcd");
    EXPECT_EQ(host.CaretPosition(kEdit), 2);
}

// Runs the same list checks, by control id, on both the drop-down list and the list box.
class ListTest : public DialogHostTest, public ::testing::WithParamInterface<int> {};

TEST_P(ListTest, KeepsItemsDataAndSelection) {
    const int id = GetParam();
    EXPECT_EQ(host.AddItem(id, u"zero"), 0);
    EXPECT_EQ(host.AddItem(id, u"one"), 1);
    // AddItem returns the new item's index. A sorted list would hold "one", "two", "zero" and put
    // "two" at index 1, so index 2 shows the items are kept in the order added.
    EXPECT_EQ(host.AddItem(id, u"two"), 2);  // appended, not sorted
    EXPECT_EQ(host.ItemCount(id), 3);
    EXPECT_EQ(host.ItemString(id, 2), u"two");
    host.SetItemData(id, 1, 4711);
    EXPECT_EQ(host.ItemData(id, 1), 4711);

    // A freshly filled list has no selection until code sets one.
    EXPECT_EQ(host.Selection(id), kNoSelection);
    host.SetSelection(id, 2);
    EXPECT_EQ(host.Selection(id), 2);
    // Index 3 is one past the last of three items; it clears the selection rather than keeping
    // index 2.
    host.SetSelection(id, 3);  // outside the list
    EXPECT_EQ(host.Selection(id), kNoSelection);
    host.SetSelection(id, 1);
    host.SetSelection(id, kNoSelection);
    EXPECT_EQ(host.Selection(id), kNoSelection);

    host.ClearItems(id);
    EXPECT_EQ(host.ItemCount(id), 0);
}

INSTANTIATE_TEST_SUITE_P(DropDownAndListBox, ListTest, ::testing::Values(kCombo, kList));

// Tabs inserted with the same text are told apart by position; renaming tab 1 keeps its leading
// and trailing spaces and leaves tab 2 alone, and after inserting, the first tab is the selected
// one.
TEST_F(DialogHostTest, TabControlKeepsTabsAndTheirTexts) {
    host.InsertTab(kTabs, 0, u"TAB");
    host.InsertTab(kTabs, 1, u"TAB");
    host.InsertTab(kTabs, 2, u"TAB");
    host.SetTabText(kTabs, 1, u" Outgoing numbers ");
    EXPECT_EQ(host.TabCount(kTabs), 3);
    EXPECT_EQ(host.TabText(kTabs, 1), u" Outgoing numbers ");
    EXPECT_EQ(host.TabText(kTabs, 2), u"TAB");
    EXPECT_EQ(host.TabSelection(kTabs), 0);
}

// The range runs from 0:00:01 to 1:00:00 on the same day. The time 0:59:59 lies inside it, so it
// reads back unchanged, with year 2024, month 5 and day 17 kept as set.
TEST_F(DialogHostTest, TimePickerShowsTheTimeWithinItsRange) {
    const TimeField lowest{2024, 5, 3, 17, 0, 0, 1, 0};
    const TimeField highest{2024, 5, 3, 17, 1, 0, 0, 0};
    host.SetTimeRange(kTime, lowest, highest);
    const TimeField shown{2024, 5, 3, 17, 0, 59, 59, 0};
    host.SetTime(kTime, shown);
    const TimeField read = host.Time(kTime);
    EXPECT_EQ(read.hour, 0);
    EXPECT_EQ(read.minute, 59);
    EXPECT_EQ(read.second, 59);
    EXPECT_EQ(read.year, 2024);
    EXPECT_EQ(read.month, 5);
    EXPECT_EQ(read.day, 17);
}

// Within the same range, 0:05:07 is shown with two-digit hours and no AM or PM marker.
TEST_F(DialogHostTest, TimePickerShowsADurationWithoutDayPeriod) {
    host.SetTimeRange(kTime, TimeField{2024, 5, 3, 17, 0, 0, 1, 0}, TimeField{2024, 5, 3, 17, 1, 0, 0, 0});
    host.SetTime(kTime, TimeField{2024, 5, 3, 17, 0, 5, 7, 0});
    EXPECT_EQ(host.ItemText(kTime), u"00:05:07");
}

// Text set from code is shown in capitals. The caret stays at position 0 after SetItemText, so the
// typed 'c' goes in front: "CAB1".
TEST_F(DialogHostTest, UpperCaseEditShowsCapitalsForTypedTextAndTextFromCode) {
    host.SetItemText(kUpper, u"ab1");
    EXPECT_EQ(host.ItemText(kUpper), u"AB1");
    SendMessageW(window.Item(kUpper), WM_CHAR, L'c', 1);
    EXPECT_EQ(host.ItemText(kUpper), u"CAB1");
}

// 42 lies within 0 to 250, and the buddy edit shows the value as text.
TEST_F(DialogHostTest, UpDownAndProgressKeepTheirValues) {
    host.SetUpDownRange(kSpin, 0, 250);
    host.SetUpDownValue(kSpin, 42);
    EXPECT_EQ(host.UpDownValue(kSpin), 42);
    EXPECT_EQ(host.ItemText(kBuddy), u"42") << "the buddy edit shows the value";

    host.SetProgressRange(kProgress, 0, 384);
    host.SetProgress(kProgress, 100);
    EXPECT_EQ(SendMessageW(window.Item(kProgress), PBM_GETPOS, 0, 0), 100);
    // With wParam FALSE, PBM_GETRANGE returns the upper limit of the range, here 384.
    EXPECT_EQ(SendMessageW(window.Item(kProgress), PBM_GETRANGE, FALSE, 0), 384);
}

// PumpUntil must see at least two ticks of timer 7, or the test stops; every recorded tick must
// carry id 7.
TEST_F(DialogHostTest, TimersCallOnTimerUntilKilled) {
    host.SetTimer(7, 5);
    ASSERT_TRUE(PumpUntil([&] { return procedure.Count(Event::kTimer) >= 2; }));
    host.KillTimer(7);
    for (const Event& e : procedure.events) {
        if (e.kind == Event::kTimer) {
            EXPECT_EQ(e.id, 7);
        }
    }
    // A killed timer leaves nothing queued.
    procedure.events.clear();
    PumpPending();
    EXPECT_EQ(procedure.Count(Event::kTimer), 0);
}

// SendCommand reaches the procedure synchronously, so its command is already the last event
// without any pumping, and the call returns true.
TEST_F(DialogHostTest, SendCommandCallsTheProcedureAtOnce) {
    EXPECT_TRUE(host.SendCommand(1234, 0));
    ASSERT_FALSE(procedure.events.empty());
    EXPECT_EQ(procedure.events.back(), (Event{Event::kCommand, 1234, 0}));
}

// When the procedure handles the close, no command follows. When it doesn't, the host turns the
// close into a cancel click, which arrives through the queue, so the test waits for it with
// PumpUntil.
TEST_F(DialogHostTest, CloseBoxSendsCancelUnlessTheProcedureHandlesIt) {
    procedure.handleClose = true;
    SendMessageW(window.Window(), WM_CLOSE, 0, 0);
    PumpPending();
    EXPECT_EQ(procedure.Count(Event::kClose), 1);
    EXPECT_TRUE(procedure.Commands().empty());

    procedure.handleClose = false;
    SendMessageW(window.Window(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !procedure.Commands().empty(); }));
    EXPECT_EQ(procedure.Commands().back(), (Event{Event::kCommand, kIdCancel, kBnClicked}));
}

TEST_F(DialogHostTest, DeviceChangeReachesTheProcedureAndIsReportedHandled) {
    // The host answers the device change with TRUE, and the procedure sees it once.
    EXPECT_EQ(SendMessageW(window.Window(), WM_DEVICECHANGE, 0x0007, 0), TRUE);
    EXPECT_EQ(procedure.Count(Event::kDeviceChange), 1);
}

// procedure.colour is 0xRRGGBB, while a COLORREF keeps red in its low byte. 0x102030 therefore
// becomes RGB(0x10, 0x20, 0x30), which is 0x302010, and that value is compared with the returned
// brush's colour.
TEST_F(DialogHostTest, ControlColoursUseTheProcedureBackground) {
    HDC dc = GetDC(window.Window());
    for (const std::uint32_t colour : {0xFFFFFFu, 0x102030u}) {
        procedure.colour = colour;
        auto* brush = reinterpret_cast<HBRUSH>(SendMessageW(window.Window(), WM_CTLCOLORSTATIC,
                                                            reinterpret_cast<WPARAM>(dc),
                                                            reinterpret_cast<LPARAM>(window.Item(kLabel))));
        ASSERT_NE(brush, nullptr);
        LOGBRUSH info{};
        GetObjectW(brush, sizeof info, &info);
        EXPECT_EQ(info.lbColor, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    }
    ReleaseDC(window.Window(), dc);
}

// The procedure reads the edit from inside DestroyWindow and must still find its text, so its
// destroy runs before the child controls are gone.
TEST_F(DialogHostTest, OnDestroyRunsWhileTheControlsStillHoldTheirValues) {
    host.SetItemText(kEdit, u"stored on destroy");
    std::u16string seen;
    procedure.onDestroy = [&](DialogHost& h) { seen = h.ItemText(kEdit); };
    DestroyWindow(window.Window());
    EXPECT_EQ(procedure.Count(Event::kDestroy), 1);
    EXPECT_EQ(seen, u"stored on destroy");
}

// Both WM_GETICON queries must return a non-zero icon after SetIcon with the main icon id.
TEST_F(DialogHostTest, SetIconGivesTheWindowBigAndSmallIcons) {
    host.SetIcon(kMainIconId);
    EXPECT_NE(SendMessageW(window.Window(), WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(window.Window(), WM_GETICON, ICON_SMALL, 0), 0);
}

// ---- The menu bar

std::wstring MenuText(HMENU menu, UINT item, UINT flags) {
    // Reads a menu item's text into a zero-filled 128-character buffer; flags choose between
    // position and command id.
    wchar_t text[128] = {};
    GetMenuStringW(menu, item, text, 128, flags);
    return text;
}

// Width and height of the client area.
SIZE ClientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// The client size is taken before the menu exists and compared after, so adding the menu bar must
// grow the window instead of shrinking its client area.
TEST(DialogHostMenu, MenuBarIsBuiltFromItsTableAndLeavesTheClientAreaAsLarge) {
    Win32UiServices services(Instance());
    RecordingProcedure procedure;
    TestWindow window(services, MainWindowTemplate(), procedure);
    DialogHost& host = window.Host();
    const SIZE before = ClientSize(window.Window());

    host.SetMenu(kMainMenuId);
    HMENU menu = GetMenu(window.Window());
    ASSERT_NE(menu, nullptr);
    // Three popups holding 4, 6 and 2 items; the trailing space in "Save in file " is part of the
    // expected text.
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 4);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 1)), 6);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 2)), 2);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), static_cast<UINT>(kCmdNew));
    EXPECT_EQ(MenuText(menu, kCmdSaveFile, MF_BYCOMMAND), L"Save in file ");
    SIZE after = ClientSize(window.Window());
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_EQ(after.cy, before.cy);

    // SetMenuPopupText addresses a popup by position, here the second one, while SetMenuItemText
    // addresses an item by its command id.
    host.SetMenuPopupText(1, u"Br\u00E1na");
    host.SetMenuItemText(kCmdWriteDevice, u"Zapsat konfiguraci");
    EXPECT_EQ(MenuText(menu, 1, MF_BYPOSITION), L"Br\u00E1na");
    EXPECT_EQ(MenuText(menu, kCmdWriteDevice, MF_BYCOMMAND), L"Zapsat konfiguraci");

    // Texts long enough to wrap the menu bar onto a second line still leave the client area as large.
    const std::u16string longText(90, u'W');
    // Ninety 'W' characters on each of the three popups make the bar wrap onto a second line, and
    // the client size must still stay the same.
    for (int position = 0; position < 3; ++position) {
        host.SetMenuPopupText(position, longText);
    }
    after = ClientSize(window.Window());
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_EQ(after.cy, before.cy);
}

}  // namespace
}  // namespace korvan
