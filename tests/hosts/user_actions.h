#pragma once

// One table of user actions for every dialog host. Each row prepares a small dialog from code, lets
// a user act on it (mouse, keyboard, clipboard) and states what the dialog procedure must receive,
// in order, and what the host must answer while the procedure handles each notice. Each host
// supplies a driver that performs the actions through that host's real input; the runner here
// checks the rows the same way on every host.
//
// A page (a child dialog in the tab control) never acts on Enter, and its notices go to its own
// procedure; the keyboard reaches the tab strip with Tab and changes the tab with Ctrl+Tab and the
// like from anywhere in the window.
//
// Only the notices the host contract defines are compared: BN_CLICKED from buttons, LBN_SELCHANGE and
// CBN_SELCHANGE from lists, EN_UPDATE from edits and TCN_SELCHANGE from the tab control. Others a
// real control may send as well (focus, drop-down opened, text at its limit) are not part of the
// contract, and the page logic ignores them. A notice repeated with nothing changed in between (a
// Win32 list box repeats its selection notice on the button's release) counts once.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog_host.h"
#include "ui/dialog_procedure.h"
#include "ui/templates/template_types.h"
#include "ui/ui_services.h"

namespace korvan::user_actions {

// Controls of the table's dialog.
enum : int {
    kList = 100,           // list box: Alpha, Bravo, Charlie, Delta
    kCombo = 101,          // drop-down list: Apple, Banana, Blueberry, Cherry
    kCheck = 102,          // check box
    kLabel = 103,          // static text
    kDisabledCheck = 104,  // check box, disabled in the template
    kEdit = 105,           // edit, limited to 8 characters
    kDisabledEdit = 106,   // edit, disabled in the template
    kDigits = 107,         // digits-only edit, the buddy of kUpDown
    kUpDown = 108,         // up-down, range 0-10
    kUpper = 109,          // upper-case edit
    kApply = 110,          // push button
    kRadioA = 111,         // radio buttons A and B form a group, C one of its own
    kRadioB = 112,
    kRadioC = 113,
    kTabs = 114,  // tab control: One, Two, Three, holding the page below
    kTime = 115,  // time picker (hours, minutes, seconds): one tab stop
};

// Controls of the page (a child dialog) inside kTabs.
enum : int {
    kPageEdit = 120,     // edit
    kPageAssign = 121,   // push button drawn as a default one in the template, as page 9 has
    kPageCheck = 122,    // check box
};

// The dialog every row runs in (kIdOk is its default button, kIdCancel its cancel button), and
// its page, created in kTabs as the dialog opens.
const DialogTemplate& UserActionDialog();
const DialogTemplate& UserActionPage();

enum class UserKey {
    Down,
    Up,
    Home,
    End,
    ShiftLeft,  // extends the edit's selection one character to the left
    Space,
    Enter,
    Escape,
    Tab,
    ShiftTab,
    AltDown,  // opens a drop-down list
    Letter,   // the character given with it
    CtrlTab,  // these four change the tab from anywhere in the window
    CtrlShiftTab,
    CtrlPageDown,
    CtrlPageUp,
};

// Performs user actions through one host's real input. Keys and text go to the control that has
// the focus; the runner puts the focus there from code (DialogHost::SetFocus) first.
class UserActionDriver {
  public:
    virtual ~UserActionDriver() = default;
    // The services the procedure creates its page with.
    virtual UiServices& Services() = 0;
    // Opens the dialog over `procedure`, shown and active, and returns its host once OnInit has run.
    virtual DialogHost& Open(const DialogTemplate& dialog, DialogProcedure& procedure) = 0;
    // Closes it again (the procedure's OnDestroy runs).
    virtual void Close() = 0;

    // Mouse
    virtual void ClickListItem(int listId, int index) = 0;
    // A click on a check box, radio button or push button, enabled or not.
    virtual void ClickButton(int id) = 0;
    // Opens a drop-down list with the mouse and clicks one of its items.
    virtual void ChooseWithMouse(int comboId, int index) = 0;
    virtual void ClickTab(int tabId, int index) = 0;
    virtual void ClickUpDownArrow(int upDownId, bool up) = 0;

    // Keyboard and clipboard, into the focused control
    virtual void PressKey(UserKey key, char16_t letter) = 0;
    virtual void Type(std::u16string_view text) = 0;
    // Puts the text on the clipboard and pastes it with the keyboard.
    virtual void Paste(std::u16string_view text) = 0;

    // The id of the control that has the keyboard focus, of the dialog or of its page; 0 when none
    // of theirs has it.
    virtual int FocusedControl() = 0;
};

// ---- The table

// What the procedure can read from the host.
enum class Facet { Selection, Text, Text8, Checked, Enabled, TabSelection, UpDownValue };

// One answer of the host: `number` for selections, check and enabled states (1/0), values; `text`
// for Text; `bytes` for Text8.
struct Answer {
    int control = 0;
    Facet facet = Facet::Text;
    int number = 0;
    std::u16string text;
    std::string bytes;
};

struct Notice {
    int control = 0;
    int code = 0;  // a WM_COMMAND notification code, or kTcnSelChange for the tab control's WM_NOTIFY
    // What the host answers while the procedure handles this notice.
    std::vector<Answer> answers;
    bool toPage = false;  // received by the page's procedure, not the dialog's
};

struct Step {
    enum class Kind { ClickListItem, ClickButton, ChooseWithMouse, ClickTab, ClickUpDownArrow, Key, Type, Paste };
    Kind kind = Kind::Key;
    int control = 0;  // the control acted on; for Key, Type and Paste the one given the focus first
    int index = 0;    // list item, tab, or +1/-1 for an up-down's arrow
    UserKey key = UserKey::Enter;
    char16_t letter = 0;
    std::u16string text;
};

struct UserActionRow {
    std::string name;
    // Changes from code after the common set-up, inside OnInit (they must send no notice).
    std::function<void(DialogHost&)> prepare;
    std::vector<Step> steps;
    std::vector<Notice> notices;
    // What the procedure does while it handles a notice (changes from code that must send nothing).
    std::function<void(DialogHost&, int control, int code)> react;
    // Answers after the last step.
    std::vector<Answer> after;
    int focusAfter = 0;  // the control that must have the focus after the last step, or 0
};

const std::vector<UserActionRow>& UserActionRows();

// Runs one row through the driver and reports every difference as a test failure.
void RunUserActionRow(const UserActionRow& row, UserActionDriver& driver);

// The row's name as a test name (letters and digits), for INSTANTIATE_TEST_SUITE_P over the row
// indices:
//   INSTANTIATE_TEST_SUITE_P(Table, MyHostUserActions,
//       ::testing::Range<std::size_t>(0, UserActionRows().size()), RowTestName());
struct RowTestName {
    std::string operator()(const ::testing::TestParamInfo<std::size_t>& row) const;
};

}  // namespace korvan::user_actions
