/*
 * Holds the table of user actions shared by the host tests and the runner that plays one row
 * through any UserActionDriver. Each row gives a set-up from code, the user's steps, the notices
 * the dialog procedure must receive in order, and the states the host reports while each notice is
 * handled. It also gives an optional reaction run inside the handler, the states expected
 * afterwards, and the control expected to hold the focus. RunUserActionRow opens kDialog with a
 * RowProcedure, which fills the controls, creates the page inside the tab control and applies the
 * row's set-up. Both procedures feed one Recorder, whose record the runner then compares with the
 * row.
 */
#include "user_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>

namespace korvan::user_actions {

namespace {

using C = ControlClass;

// The rows' focus expectations follow this order. For example, Tab from kCheck skips the label and
// the disabled check box and lands on kEdit. kRadioA opens a group with kRadioB, and kRadioC
// starts its own, so clicking A clears B but not C.
constexpr std::array<ControlTemplate, 18> kControls = {{
    {kList, C::ListBox, u"", {5, 5, 60, 50}, kTabStop},
    {kCombo, C::ComboDropDownList, u"", {70, 5, 60, 60}, kTabStop},
    {kCheck, C::CheckBox, u"Check", {135, 5, 60, 10}, kTabStop},
    {kLabel, C::Static, u"Label", {135, 20, 60, 8}},
    {kDisabledCheck, C::CheckBox, u"Off", {135, 32, 60, 10}, kTabStop | kInitiallyDisabled},
    {kEdit, C::Edit, u"", {5, 60, 80, 12}, kAutoScroll | kTabStop},
    {kDisabledEdit, C::Edit, u"", {90, 60, 60, 12}, kAutoScroll | kTabStop | kInitiallyDisabled},
    {kDigits, C::Edit, u"", {155, 60, 40, 12}, kDigitsOnly | kTabStop},
    {kUpDown, C::UpDown, u"", {195, 60, 10, 12}},
    {kUpper, C::Edit, u"", {5, 76, 80, 12}, kUpperCase | kAutoScroll | kTabStop},
    {kApply, C::PushButton, u"Apply", {5, 92, 50, 14}, kTabStop},
    {kIdOk, C::DefPushButton, u"OK", {60, 92, 50, 14}, kTabStop},
    {kIdCancel, C::PushButton, u"Cancel", {115, 92, 50, 14}, kTabStop},
    // After the dialog's buttons: wine's picker holds a child whose id is the OK button's, which the
    // dialog manager would find first for Enter.
    {kTime, C::TimePicker, u"", {90, 76, 50, 12}, kTabStop},
    {kRadioA, C::RadioButton, u"A", {5, 110, 40, 10}, kGroupStart | kTabStop},
    {kRadioB, C::RadioButton, u"B", {50, 110, 40, 10}},
    {kRadioC, C::RadioButton, u"C", {95, 110, 40, 10}, kGroupStart | kTabStop},
    {kTabs, C::Tab, u"", {5, 125, 200, 50}, kGroupStart | kTabStop},
}};

constexpr DialogTemplate kDialog{950,          u"User actions",
                                 {0, 0, 210, 180}, u"Ms Shell Dlg",
                                 8,            kDialogCaption | kDialogSysMenu | kDialogModalFrame,
                                 kControls};

constexpr std::array<ControlTemplate, 3> kPageControls = {{
    {kPageEdit, C::Edit, u"", {4, 4, 60, 12}, kAutoScroll | kTabStop},
    {kPageAssign, C::DefPushButton, u"Assign", {70, 3, 50, 14}, kTabStop},
    {kPageCheck, C::CheckBox, u"Page check", {126, 4, 60, 10}, kTabStop},
}};

// The page sits inside the tab control as a visible child. Its Assign button is a default button
// in the template, yet the rows expect Enter in the page not to press it.
constexpr DialogTemplate kPage{951, u"", {2, 16, 194, 24}, u"Ms Shell Dlg", 8, kDialogChild | kDialogVisible,
                               kPageControls};

// The state every row starts from, set from code as a dialog does in WM_INITDIALOG.
void CommonSetUp(DialogHost& host) {
    // Every row starts with Alpha selected in the list, Apple in the drop-down and the edit
    // limited to 8 characters. The up-down starts at 4 in 0..10, which its buddy kDigits shows as
    // "4". Both kRadioB and kRadioC are checked, which their separate groups allow, and tab 0 of
    // three is selected.
    for (const char16_t* item : {u"Alpha", u"Bravo", u"Charlie", u"Delta"}) {
        host.AddItem(kList, item);
    }
    host.SetSelection(kList, 0);
    for (const char16_t* item : {u"Apple", u"Banana", u"Blueberry", u"Cherry"}) {
        host.AddItem(kCombo, item);
    }
    host.SetSelection(kCombo, 0);
    host.SetTextLimit(kEdit, 8);
    host.SetUpDownRange(kUpDown, 0, 10);
    host.SetUpDownValue(kUpDown, 4);
    host.SetCheck(kRadioB, true);
    host.SetCheck(kRadioC, true);
    host.InsertTab(kTabs, 0, u"One");
    host.InsertTab(kTabs, 1, u"Two");
    host.InsertTab(kTabs, 2, u"Three");
}

// ---- Shorthand for the rows

Answer Selected(int control, int index) {
    // Each shorthand fills only the field its facet compares: number for indexes and for 0/1
    // flags, text for UTF-16 text, bytes for 8-bit text. Same can then compare whole Answers with
    // what Read returns.
    return {control, Facet::Selection, index, {}, {}};
}
Answer TextIs(int control, std::u16string text) {
    return {control, Facet::Text, 0, std::move(text), {}};
}
Answer BytesAre(int control, std::string bytes) {
    return {control, Facet::Text8, 0, {}, std::move(bytes)};
}
Answer Checked(int control, bool checked) {
    return {control, Facet::Checked, checked ? 1 : 0, {}, {}};
}
Answer Enabled(int control, bool enabled) {
    return {control, Facet::Enabled, enabled ? 1 : 0, {}, {}};
}
Answer TabIs(int control, int index) {
    return {control, Facet::TabSelection, index, {}, {}};
}
Answer UpDownIs(int control, int value) {
    return {control, Facet::UpDownValue, value, {}, {}};
}

Step ClickItem(int list, int index) {
    // Mouse steps carry their target in control and index, and Perform hands them to the driver by
    // kind alone.
    return {Step::Kind::ClickListItem, list, index, UserKey::Enter, 0, {}};
}
Step Click(int id) {
    return {Step::Kind::ClickButton, id, 0, UserKey::Enter, 0, {}};
}
Step ChooseByMouse(int combo, int index) {
    return {Step::Kind::ChooseWithMouse, combo, index, UserKey::Enter, 0, {}};
}
Step ClickTab(int tabs, int index) {
    return {Step::Kind::ClickTab, tabs, index, UserKey::Enter, 0, {}};
}
Step ClickArrow(int upDown, bool up) {
    // The direction is coded in index as +1 or -1; Perform turns index > 0 back into up.
    return {Step::Kind::ClickUpDownArrow, upDown, up ? 1 : -1, UserKey::Enter, 0, {}};
}
// Marks a notice as expected at the page's procedure rather than at the dialog's.
Notice ToPage(Notice notice) {
    notice.toPage = true;
    return notice;
}

Step Key(int focus, UserKey key) {
    return {Step::Kind::Key, focus, 0, key, 0, {}};
}
Step Letter(int focus, char16_t letter) {
    return {Step::Kind::Key, focus, 0, UserKey::Letter, letter, {}};
}
Step Type(int focus, std::u16string text) {
    return {Step::Kind::Type, focus, 0, UserKey::Enter, 0, std::move(text)};
}
Step Paste(int focus, std::u16string text) {
    return {Step::Kind::Paste, focus, 0, UserKey::Enter, 0, std::move(text)};
}

// Each row reads, in order: name, set-up from code, steps, expected notices, reaction inside a
// handler, states afterwards and, when given, the control that must hold the focus at the end.
std::vector<UserActionRow> MakeRows() {
    std::vector<UserActionRow> rows;
    const auto add = [&rows](UserActionRow row) { rows.push_back(std::move(row)); };

    // ---- Changes from code
    add({"changes from code send no notice",
         [](DialogHost& h) {
             h.SetItemText(kEdit, u"abc");
             h.SetItemText(kUpper, u"low");
             h.SetSelection(kList, 2);
             h.SetSelection(kCombo, 3);
             h.SetCheck(kCheck, true);
             h.SetCheck(kRadioA, true);
             h.Enable(kApply, false);
             h.SetUpDownValue(kUpDown, 7);
         },
         {},
         {},
         {},
         {Selected(kList, 2), Selected(kCombo, 3), TextIs(kEdit, u"abc"), TextIs(kUpper, u"LOW"),
          Checked(kCheck, true), Checked(kRadioA, true), Checked(kRadioB, true), Enabled(kApply, false),
          UpDownIs(kUpDown, 7), TextIs(kDigits, u"7")}});
    // The reaction runs inside kCheck's notice. The one notice expected shows that the setters
    // send nothing back, and the states afterwards show that they took effect.
    add({"changes from code inside a handler send no notice",
         {},
         {Click(kCheck)},
         {{kCheck, kBnClicked, {Checked(kCheck, true)}}},
         [](DialogHost& h, int, int) {
             h.SetItemText(kEdit, u"set");
             h.SetSelection(kList, 2);
             h.SetSelection(kCombo, 2);
             h.SetCheck(kRadioA, true);
             h.SetUpDownValue(kUpDown, 9);
             h.SetCheck(kCheck, true);
         },
         {TextIs(kEdit, u"set"), Selected(kList, 2), Selected(kCombo, 2), TextIs(kDigits, u"9")}});

    // ---- List box
    add({"list item clicked with the mouse",
         {},
         {ClickItem(kList, 3)},
         {{kList, kLbnSelChange, {Selected(kList, 3)}}},
         {},
         {Selected(kList, 3)}});
    // Down from the first item (index 0) selects Bravo at index 1.
    add({"list selection moved with the arrow key",
         {},
         {Key(kList, UserKey::Down)},
         {{kList, kLbnSelChange, {Selected(kList, 1)}}},
         {},
         {Selected(kList, 1)}});
    // 'c' reaches Charlie, index 2.
    add({"list item chosen by its first letter",
         {},
         {Letter(kList, u'c')},
         {{kList, kLbnSelChange, {Selected(kList, 2)}}},
         {},
         {Selected(kList, 2)}});

    // ---- Buttons
    add({"check box clicked", {}, {Click(kCheck)},
         {{kCheck, kBnClicked, {Checked(kCheck, true), Enabled(kCheck, true)}}}, {}, {Checked(kCheck, true)}});
    // The set-up checks the box first, so Space unchecks it.
    add({"check box toggled with the space bar",
         [](DialogHost& h) { h.SetCheck(kCheck, true); },
         {Key(kCheck, UserKey::Space)},
         {{kCheck, kBnClicked, {Checked(kCheck, false)}}},
         {},
         {Checked(kCheck, false)}});
    add({"radio button clicked clears its group only",
         {},
         {Click(kRadioA)},
         {{kRadioA, kBnClicked, {Checked(kRadioA, true), Checked(kRadioB, false), Checked(kRadioC, true)}}},
         {},
         {Checked(kRadioA, true), Checked(kRadioB, false), Checked(kRadioC, true)}});
    // Up from B moves to A, the only other button in its group; the notice comes from kRadioA,
    // which also ends with the focus.
    add({"radio button chosen with an arrow key within its group",
         {},
         {Key(kRadioB, UserKey::Up)},
         {{kRadioA, kBnClicked, {Checked(kRadioA, true), Checked(kRadioB, false), Checked(kRadioC, true)}}},
         {},
         {Checked(kRadioA, true), Checked(kRadioB, false), Checked(kRadioC, true)},
         kRadioA});
    add({"push button clicked", {}, {Click(kApply)}, {{kApply, kBnClicked, {Enabled(kApply, true)}}}, {}, {}});

    // ---- Tab control
    add({"tab clicked", {}, {ClickTab(kTabs, 2)}, {{kTabs, kTcnSelChange, {TabIs(kTabs, 2)}}}, {}, {TabIs(kTabs, 2)}});

    // ---- Drop-down list
    add({"drop-down item chosen with the mouse",
         {},
         {ChooseByMouse(kCombo, 2)},
         {{kCombo, kCbnSelChange, {Selected(kCombo, 2), TextIs(kCombo, u"Blueberry")}}},
         {},
         {Selected(kCombo, 2)}});
    // Down from Apple selects Banana, index 1, without opening the list.
    add({"drop-down moved with the arrow key",
         {},
         {Key(kCombo, UserKey::Down)},
         {{kCombo, kCbnSelChange, {Selected(kCombo, 1)}}},
         {},
         {Selected(kCombo, 1)}});
    // 'c' skips Blueberry and Banana and reaches Cherry, index 3.
    add({"drop-down item chosen by its first letter",
         {},
         {Letter(kCombo, u'c')},
         {{kCombo, kCbnSelChange, {Selected(kCombo, 3), TextIs(kCombo, u"Cherry")}}},
         {},
         {Selected(kCombo, 3)}});
    // Enter in the opened list picks the item and does not press the default button.
    add({"drop-down opened with Alt+Down, moved and closed with Enter",
         {},
         {Key(kCombo, UserKey::AltDown), Key(kCombo, UserKey::Down), Key(kCombo, UserKey::Enter)},
         {{kCombo, kCbnSelChange, {Selected(kCombo, 1)}}},
         {},
         {Selected(kCombo, 1)}});
    // Esc in the opened list closes it and does not cancel the dialog.
    add({"drop-down opened with Alt+Down and closed with Esc",
         {},
         {Key(kCombo, UserKey::AltDown), Key(kCombo, UserKey::Escape)},
         {},
         {},
         {Selected(kCombo, 0)}});

    // ---- Edits
    add({"typing",
         {},
         {Type(kEdit, u"ab")},
         {{kEdit, kEnUpdate, {TextIs(kEdit, u"a")}}, {kEdit, kEnUpdate, {TextIs(kEdit, u"ab")}}},
         {},
         {TextIs(kEdit, u"ab")}});
    // Each typed letter gives one notice with the text as it stands after that letter.
    add({"typing into an upper-case edit gives capitals",
         {},
         {Type(kUpper, u"ab")},
         {{kUpper, kEnUpdate, {TextIs(kUpper, u"A")}}, {kUpper, kEnUpdate, {TextIs(kUpper, u"AB")}}},
         {},
         {TextIs(kUpper, u"AB")}});
    // The set-up clears the "4" the up-down put there. The 'a' is dropped with no notice between
    // the notices for "1" and "12".
    add({"a digits-only edit refuses letters without a notice",
         [](DialogHost& h) { h.SetItemText(kDigits, u""); },
         {Type(kDigits, u"1a2")},
         {{kDigits, kEnUpdate, {TextIs(kDigits, u"1")}}, {kDigits, kEnUpdate, {TextIs(kDigits, u"12")}}},
         {},
         {TextIs(kDigits, u"12")}});
    // No notice at all: the whole paste is dropped and the up-down's "4" stays.
    add({"a digits-only edit refuses a pasted text with a letter as a whole",
         {},
         {Paste(kDigits, u"1a2")},
         {},
         {},
         {TextIs(kDigits, u"4")}});
    // With a limit of 2, 'c' gives no notice and the text stays "ab".
    add({"typing beyond the limit is refused",
         [](DialogHost& h) { h.SetTextLimit(kEdit, 2); },
         {Type(kEdit, u"abc")},
         {{kEdit, kEnUpdate, {TextIs(kEdit, u"a")}}, {kEdit, kEnUpdate, {TextIs(kEdit, u"ab")}}},
         {},
         {TextIs(kEdit, u"ab")}});
    // As WM_NEXTDLGCTL does: the focus given to an edit from code selects its text, so what the
    // user types next replaces it.
    add({"focus from code selects the text, typing replaces it",
         [](DialogHost& h) { h.SetItemText(kEdit, u"old"); },
         {Type(kEdit, u"n")},
         {{kEdit, kEnUpdate, {TextIs(kEdit, u"n")}}},
         {},
         {TextIs(kEdit, u"n")}});
    // End then two Shift+Left select "lo" in "hello", and typing "p" over it gives "help".
    add({"selected text typed over",
         [](DialogHost& h) { h.SetItemText(kEdit, u"hello"); },
         {Key(kEdit, UserKey::End), Key(kEdit, UserKey::ShiftLeft), Key(kEdit, UserKey::ShiftLeft),
          Type(kEdit, u"p")},
         {{kEdit, kEnUpdate, {TextIs(kEdit, u"help")}}},
         {},
         {TextIs(kEdit, u"help")}});
    // The 8-bit text is expected to hold each of these characters as one byte equal to its code
    // point.
    add({"pasted text with characters above 127",
         {},
         {Paste(kEdit, u"Caf\u00e9 \u00c5")},
         {{kEdit, kEnUpdate, {TextIs(kEdit, u"Caf\u00e9 \u00c5"), BytesAre(kEdit, "Caf\xe9 \xc5")}}},
         {},
         {BytesAre(kEdit, "Caf\xe9 \xc5")}});
    // The limit of 8 from the common set-up keeps "01234567".
    add({"pasted text longer than the limit keeps what fits",
         {},
         {Paste(kEdit, u"0123456789")},
         {{kEdit, kEnUpdate, {TextIs(kEdit, u"01234567")}}},
         {},
         {TextIs(kEdit, u"01234567")}});

    // ---- Up-down
    add({"up-down arrow clicked",
         {},
         {ClickArrow(kUpDown, true)},
         {{kDigits, kEnUpdate, {TextIs(kDigits, u"5"), UpDownIs(kUpDown, 5)}}},
         {},
         {UpDownIs(kUpDown, 5)}});
    // Each Down steps once from 4, to 3 and then 2, each with its own notice.
    add({"up-down stepped with the arrow keys in its buddy",
         {},
         {Key(kDigits, UserKey::Down), Key(kDigits, UserKey::Down)},
         {{kDigits, kEnUpdate, {TextIs(kDigits, u"3"), UpDownIs(kUpDown, 3)}},
          {kDigits, kEnUpdate, {TextIs(kDigits, u"2"), UpDownIs(kUpDown, 2)}}},
         {},
         {UpDownIs(kUpDown, 2)}});
    // At the top of 0..10 neither the arrow nor the Up key sends a notice, and both the value and
    // the text stay at 10.
    add({"up-down stops at the end of its range",
         [](DialogHost& h) { h.SetUpDownValue(kUpDown, 10); },
         {ClickArrow(kUpDown, true), Key(kDigits, UserKey::Up)},
         {},
         {},
         {UpDownIs(kUpDown, 10), TextIs(kDigits, u"10")}});

    // ---- Enter and Esc
    add({"Enter in an edit presses the default button", {}, {Key(kEdit, UserKey::Enter)},
         {{kIdOk, kBnClicked, {}}}, {}, {}});
    add({"Enter on a focused push button presses that button", {}, {Key(kApply, UserKey::Enter)},
         {{kApply, kBnClicked, {}}}, {}, {}});
    add({"Esc presses cancel", {}, {Key(kEdit, UserKey::Escape)}, {{kIdCancel, kBnClicked, {}}}, {}, {}});

    // ---- Tab order and disabled controls
    add({"Tab moves to the next control and skips a disabled one", {}, {Key(kEdit, UserKey::Tab)}, {}, {}, {},
         kDigits});
    add({"Tab skips a label and a disabled check box", {}, {Key(kCheck, UserKey::Tab)}, {}, {}, {}, kEdit});
    add({"Tab passes over an up-down's arrows", {}, {Key(kDigits, UserKey::Tab)}, {}, {}, {}, kUpper});
    // The picker must come after kIdCancel and before kRadioA in the tab order, as these two rows
    // show.
    add({"a time picker is one tab stop: Tab leaves it", {}, {Key(kTime, UserKey::Tab)}, {}, {}, {}, kRadioA});
    add({"a time picker is one tab stop: Shift+Tab leaves it", {}, {Key(kTime, UserKey::ShiftTab)}, {}, {}, {},
         kIdCancel});
    // The fake driver skips a click on a disabled control, so on every host only the absence of a
    // notice and an unchanged state are checked.
    add({"a disabled check box ignores the mouse",
         {},
         {Click(kDisabledCheck)},
         {},
         {},
         {Checked(kDisabledCheck, false), Enabled(kDisabledCheck, false)}});
    add({"a button disabled from code ignores the mouse",
         [](DialogHost& h) { h.Enable(kApply, false); },
         {Click(kApply)},
         {},
         {},
         {Enabled(kApply, false)}});

    // ---- The page inside the tab control
    // Enter in a page's edit is the dialog's Enter: the page's button, drawn as a default one in its
    // template, is not pressed.
    add({"Enter in an edit of the page presses the dialog's default button, not the page's",
         {},
         {Key(kPageEdit, UserKey::Enter)},
         {{kIdOk, kBnClicked, {}}},
         {},
         {}});
    // No notice at all: neither the page's button nor the dialog's default button is pressed.
    add({"Enter on a focused push button of the page presses nothing", {}, {Key(kPageAssign, UserKey::Enter)}, {},
         {}, {}});
    add({"Space on a focused push button of the page presses it",
         {},
         {Key(kPageAssign, UserKey::Space)},
         {ToPage({kPageAssign, kBnClicked, {}})},
         {},
         {}});
    add({"typing into an edit of the page",
         {},
         {Type(kPageEdit, u"a")},
         {ToPage({kPageEdit, kEnUpdate, {}})},
         {},
         {}});

    // ---- The tab strip and the keyboard
    add({"Tab from the tab strip moves into the page", {}, {Key(kTabs, UserKey::Tab)}, {}, {}, {}, kPageEdit});
    add({"Shift+Tab from the page's first control reaches the tab strip", {}, {Key(kPageEdit, UserKey::ShiftTab)}, {},
         {}, {}, kTabs});
    // Leaving the page's last control wraps to the dialog's first, kList.
    add({"Tab through the page and out of it", {},
         {Key(kPageEdit, UserKey::Tab), Key(kPageAssign, UserKey::Tab), Key(kPageCheck, UserKey::Tab)}, {}, {}, {},
         kList});
    add({"Shift+Tab from the tab strip goes back to the control before it", {}, {Key(kTabs, UserKey::ShiftTab)}, {},
         {}, {}, kRadioC});
    // The reverse of the wrap: from kList, Shift+Tab reaches into the page's last control.
    add({"Shift+Tab from the first control wraps to the page's last", {}, {Key(kList, UserKey::ShiftTab)}, {}, {},
         {}, kPageCheck});
    add({"Ctrl+Tab in the page selects the next tab",
         {},
         {Key(kPageEdit, UserKey::CtrlTab)},
         {{kTabs, kTcnSelChange, {TabIs(kTabs, 1)}}},
         {},
         {TabIs(kTabs, 1)}});
    // From tab 0 the previous tab wraps round to tab 2.
    add({"Ctrl+Shift+Tab selects the previous tab, round the start",
         {},
         {Key(kEdit, UserKey::CtrlShiftTab)},
         {{kTabs, kTcnSelChange, {TabIs(kTabs, 2)}}},
         {},
         {TabIs(kTabs, 2)}});
    // The steps go from tab 0 to 1 to 2 and back to 1, each with its own notice. The last key is
    // pressed in the page, not on the tab strip.
    add({"Ctrl+Page Down and Ctrl+Page Up step through the tabs",
         {},
         {Key(kTabs, UserKey::CtrlPageDown), Key(kTabs, UserKey::CtrlPageDown), Key(kPageCheck, UserKey::CtrlPageUp)},
         {{kTabs, kTcnSelChange, {TabIs(kTabs, 1)}},
          {kTabs, kTcnSelChange, {TabIs(kTabs, 2)}},
          {kTabs, kTcnSelChange, {TabIs(kTabs, 1)}}},
         {},
         {TabIs(kTabs, 1)}});
    return rows;
}

// ---- The runner

bool IsContractCode(const DialogTemplate& dialog, int control, int code) {
    // Only the procedure's own controls speak to it (and the dialog manager, below).
    const ControlTemplate* c = dialog.Find(control);
    // A control not in the template reaching the procedure counts only as the dialog manager's
    // IDOK or IDCANCEL click; every other notice from such an id is ignored.
    if (c == nullptr) {
        // IDOK and IDCANCEL arrive from the dialog manager even without such a button.
        return (control == kIdOk || control == kIdCancel) && code == kBnClicked;
    }
    // One notice code per kind of control is the contract; any other code, such as a focus notice,
    // is not recorded.
    switch (c->kind) {
        case C::PushButton:
        case C::DefPushButton:
        case C::CheckBox:
        case C::RadioButton:
            return code == kBnClicked;
        case C::ListBox:
            return code == kLbnSelChange;
        case C::ComboDropDownList:
            return code == kCbnSelChange;
        case C::Edit:
            return code == kEnUpdate;
        case C::Tab:
            return code == kTcnSelChange;
        default:
            return false;
    }
}

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t ch : text) {
        if (ch >= 0x20 && ch < 0x7F) {
            out.push_back(static_cast<char>(ch));
        } else {
            std::ostringstream hex;
            hex << "\\u" << std::hex << static_cast<int>(ch);
            out += hex.str();
        }
    }
    return out;
}

// Like Narrow but for bytes: 0xE9 becomes "\xe9". The byte is widened as unsigned so it never
// prints as negative.
std::string Escaped(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(ch);
        } else {
            std::ostringstream hex;
            hex << "\\x" << std::hex << static_cast<int>(byte);
            out += hex.str();
        }
    }
    return out;
}

const char* FacetName(Facet facet) {
    switch (facet) {
        case Facet::Selection:
            return "selection";
        case Facet::Text:
            return "text";
        case Facet::Text8:
            return "8-bit text";
        case Facet::Checked:
            return "check state";
        case Facet::Enabled:
            return "enabled state";
        case Facet::TabSelection:
            return "tab";
        case Facet::UpDownValue:
            return "up-down value";
    }
    return "?";
}

// What the host answers now, in the form of an Answer.
Answer Read(const DialogHost& host, int control, Facet facet) {
    Answer a{control, facet, 0, {}, {}};
    switch (facet) {
        case Facet::Selection:
            a.number = host.Selection(control);
            break;
        case Facet::Text:
            a.text = host.ItemText(control);
            break;
        case Facet::Text8:
            a.bytes = host.ItemText8(control);
            break;
        case Facet::Checked:
            a.number = host.IsChecked(control) ? 1 : 0;
            break;
        case Facet::Enabled:
            a.number = host.IsEnabled(control) ? 1 : 0;
            break;
        case Facet::TabSelection:
            a.number = host.TabSelection(control);
            break;
        case Facet::UpDownValue:
            a.number = host.UpDownValue(control);
            break;
    }
    return a;
}

std::string Show(const Answer& a) {
    std::ostringstream out;
    out << FacetName(a.facet) << " of control " << a.control << " ";
    switch (a.facet) {
        case Facet::Text:
            out << '"' << Narrow(a.text) << '"';
            break;
        case Facet::Text8:
            out << '"' << Escaped(a.bytes) << '"';
            break;
        default:
            out << a.number;
    }
    return out.str();
}

// Compares every field; the fields a facet leaves unused are empty or zero on both sides, so they
// never cause a difference.
bool Same(const Answer& a, const Answer& b) {
    return a.control == b.control && a.facet == b.facet && a.number == b.number && a.text == b.text &&
           a.bytes == b.bytes;
}

struct Received {
    int control = 0;
    int code = 0;
    bool toPage = false;
    std::vector<Answer> answers;  // the row's watched facets as read while the notice was handled
};

std::string Show(const Received& r) {
    std::ostringstream out;
    out << "control " << r.control << " code " << r.code << (r.toPage ? " to the page" : "");
    for (const Answer& a : r.answers) {
        out << "; " << Show(a);
    }
    return out.str();
}

// What both procedures share: the notices received, in order, with what the host answered.
struct Recorder {
    const UserActionRow& row;
    std::vector<std::pair<int, Facet>> watched;
    DialogHost* host = nullptr;      // the dialog's
    DialogHost* pageHost = nullptr;  // the page's
    std::vector<Received> received;

    // Notices arriving before RowProcedure::OnInit has finished are dropped, because host is set
    // only at its end.
    void Record(const DialogTemplate& dialog, bool toPage, int control, int code) {
        // A page's control speaking to the dialog is a fault the table must see.
        const bool foreign = !toPage && kPage.Find(control) != nullptr;
        if (host == nullptr || (!foreign && !IsContractCode(dialog, control, code))) {
            return;
        }
        Received r{control, code, toPage, {}};
        // Every watched facet is read from the dialog's host for every notice, also for notices to
        // the page.
        for (const auto& [id, facet] : watched) {
            r.answers.push_back(Read(*host, id, facet));
        }
        // A repeat with nothing changed counts once.
        const bool repeat = !received.empty() && received.back().control == control &&
                            received.back().code == code && received.back().toPage == toPage &&
                            std::equal(r.answers.begin(), r.answers.end(), received.back().answers.begin(),
                                       received.back().answers.end(), Same);
        if (!repeat) {
            received.push_back(std::move(r));
        }
        // The reaction runs after the facets were read, so the recorded answers show the state
        // before it, and only for notices to the dialog.
        if (row.react && !toPage) {
            row.react(*host, control, code);
        }
    }
};

// The page's procedure: records its notices.
class PageProcedure final : public DialogProcedure {
  public:
    explicit PageProcedure(Recorder& recorder) : recorder_(recorder) {}
    // Hands the page's host to the recorder, where Perform takes it to give focus to page
    // controls.
    bool OnInit(DialogHost& host) override {
        recorder_.pageHost = &host;
        return true;
    }
    bool OnCommand(int controlId, int notifyCode) override {
        recorder_.Record(kPage, true, controlId, notifyCode);
        return true;
    }
    bool OnNotify(int controlId, int notifyCode) override {
        recorder_.Record(kPage, true, controlId, notifyCode);
        return true;
    }

  private:
    Recorder& recorder_;
};

// The procedure of the table's dialog: sets the dialog up in OnInit, with its page, and records
// each contract notice with what the host answered while it was handled.
class RowProcedure final : public DialogProcedure {
  public:
    RowProcedure(Recorder& recorder, UiServices& services) : recorder_(recorder), services_(services) {}

    // CommonSetUp runs first, then the page is created, then the row's set-up, so that set-up
    // works on the full common state. Only then is the host handed to the recorder, so nothing
    // done here is recorded.
    bool OnInit(DialogHost& host) override {
        CommonSetUp(host);
        page_ = services_.CreateChildDialog(host, kTabs, kPage, pageProcedure_);
        EXPECT_NE(page_, nullptr) << "the page was not created";
        if (recorder_.row.prepare) {
            recorder_.row.prepare(host);
        }
        recorder_.host = &host;
        return true;
    }
    bool OnCommand(int controlId, int notifyCode) override {
        recorder_.Record(kDialog, false, controlId, notifyCode);
        return true;
    }
    bool OnNotify(int controlId, int notifyCode) override {
        recorder_.Record(kDialog, false, controlId, notifyCode);
        return true;
    }
    // Destroys the page before the dialog goes away and clears the pointer, so a second call does
    // nothing.
    void OnDestroy() override {
        if (page_ != nullptr) {
            services_.DestroyChildDialog(page_);
            page_ = nullptr;
        }
    }

  private:
    Recorder& recorder_;
    UiServices& services_;
    // Built from recorder_, which is declared above it and so is already bound when this member is
    // initialised.
    PageProcedure pageProcedure_{recorder_};
    DialogHost* page_ = nullptr;
};

// Mouse steps go straight to the driver. Key, typing and paste steps first put the focus on their
// control, through the page's host for a page control, and then go to the driver.
void Perform(const Step& step, DialogHost& host, DialogHost* page, UserActionDriver& driver) {
    switch (step.kind) {
        case Step::Kind::ClickListItem:
            driver.ClickListItem(step.control, step.index);
            return;
        case Step::Kind::ClickButton:
            driver.ClickButton(step.control);
            return;
        case Step::Kind::ChooseWithMouse:
            driver.ChooseWithMouse(step.control, step.index);
            return;
        case Step::Kind::ClickTab:
            driver.ClickTab(step.control, step.index);
            return;
        case Step::Kind::ClickUpDownArrow:
            driver.ClickUpDownArrow(step.control, step.index > 0);
            return;
        case Step::Kind::Key:
        case Step::Kind::Type:
        case Step::Kind::Paste:
            break;
    }
    // Keys go to the focused control; a step that continues in the control already focused (an
    // opened drop-down list, a selection being extended) leaves the focus where it is.
    if (driver.FocusedControl() != step.control) {
        if (kPage.Find(step.control) != nullptr) {
            // ASSERT in a void function returns from Perform, so the key is not sent when the page
            // was never created.
            ASSERT_NE(page, nullptr);
            page->SetFocus(step.control);
        } else {
            host.SetFocus(step.control);
        }
    }
    if (step.kind == Step::Kind::Key) {
        driver.PressKey(step.key, step.letter);
    } else if (step.kind == Step::Kind::Type) {
        driver.Type(step.text);
    } else {
        driver.Paste(step.text);
    }
}

}  // namespace

const DialogTemplate& UserActionDialog() {
    return kDialog;
}

const DialogTemplate& UserActionPage() {
    return kPage;
}

// Built once on first use; the test suites call it both for the number of rows and for each row.
const std::vector<UserActionRow>& UserActionRows() {
    static const std::vector<UserActionRow> rows = MakeRows();
    return rows;
}

// Keeps letters and digits, starts each run after other characters with a capital and drops the
// rest. For example, "up-down arrow clicked" becomes "UpDownArrowClicked".
std::string RowTestName::operator()(const ::testing::TestParamInfo<std::size_t>& row) const {
    std::string name;
    bool upper = true;
    for (char ch : UserActionRows()[row.param].name) {
        if (std::isalnum(static_cast<unsigned char>(ch)) != 0) {
            name.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch);
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

void RunUserActionRow(const UserActionRow& row, UserActionDriver& driver) {
    SCOPED_TRACE("row: " + row.name);
    // Collects each distinct (control, facet) pair named by any expected notice, in first-seen
    // order. Every recorded notice reads all of them, not just its own.
    std::vector<std::pair<int, Facet>> watched;
    for (const Notice& notice : row.notices) {
        for (const Answer& a : notice.answers) {
            if (std::find(watched.begin(), watched.end(), std::make_pair(a.control, a.facet)) == watched.end()) {
                watched.emplace_back(a.control, a.facet);
            }
        }
    }
    Recorder recorder{row, watched, nullptr, nullptr, {}};
    RowProcedure procedure(recorder, driver.Services());
    DialogHost& host = driver.Open(kDialog, procedure);
    // The check catches notices that arrive while the dialog opens but after OnInit has finished.
    EXPECT_TRUE(recorder.received.empty()) << "the set-up from code sent " << Show(recorder.received.front());
    recorder.received.clear();

    for (const Step& step : row.steps) {
        Perform(step, host, recorder.pageHost, driver);
    }

    // The notices, in order, each with what the host answered while it was handled.
    for (std::size_t i = 0; i < std::max(row.notices.size(), recorder.received.size()); ++i) {
        if (i >= row.notices.size()) {
            ADD_FAILURE() << "unexpected notice " << i + 1 << ": " << Show(recorder.received[i]);
            continue;
        }
        const Notice& expected = row.notices[i];
        if (i >= recorder.received.size()) {
            ADD_FAILURE() << "missing notice " << i + 1 << ": control " << expected.control << " code "
                          << expected.code << (expected.toPage ? " to the page" : "");
            continue;
        }
        const Received& got = recorder.received[i];
        EXPECT_TRUE(got.control == expected.control && got.code == expected.code && got.toPage == expected.toPage)
            << "notice " << i + 1 << ": got " << Show(got) << "; expected control " << expected.control
            << " code " << expected.code << (expected.toPage ? " to the page" : "");
        // Every wanted pair is in watched, so each received notice holds an answer for it to
        // compare.
        for (const Answer& want : expected.answers) {
            const auto it = std::find_if(got.answers.begin(), got.answers.end(), [&](const Answer& a) {
                return a.control == want.control && a.facet == want.facet;
            });
            if (it != got.answers.end() && !Same(*it, want)) {
                ADD_FAILURE() << "while notice " << i + 1 << " was handled the host answered " << Show(*it)
                              << "; expected " << Show(want);
            }
        }
    }

    // These states are read after all steps have run, outside any handler.
    for (const Answer& want : row.after) {
        const Answer got = Read(host, want.control, want.facet);
        EXPECT_TRUE(Same(got, want)) << "afterwards the host answers " << Show(got) << "; expected " << Show(want);
    }
    // A focusAfter of 0 means the row does not check the focus.
    if (row.focusAfter != 0) {
        EXPECT_EQ(driver.FocusedControl(), row.focusAfter) << "the control with the focus afterwards";
    }
    driver.Close();
}

}  // namespace korvan::user_actions
