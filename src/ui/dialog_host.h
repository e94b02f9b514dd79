#pragma once

// The window a dialog procedure runs in, seen from the procedure. Every host (Win32, Qt, the fake
// host of the tests) implements it over its own controls. Control ids and kinds come from the
// dialog's template (ui/templates).
//
// What every host keeps, because the page logic relies on it:
// - A change made through this interface sends no notification to the procedure.
// - A user action sends what Win32 sends (see the notification codes below): a click on a check box,
//   radio button or push button BN_CLICKED; a new selection in a list box LBN_SELCHANGE, in a drop-down
//   list CBN_SELCHANGE; typing into an edit EN_UPDATE (once per change of its text).
// - Disabled and hidden controls keep their values and are read and written like the others.
// - Radio buttons exclude each other within their group (a group starts at a control with the
//   kGroupStart style and runs to the next one) when the user clicks them; SetCheck from code
//   changes only the button it names.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/fields.h"

namespace korvan {

// Notification codes of WM_COMMAND (the high word of wParam).
inline constexpr int kBnClicked = 0;
inline constexpr int kCbnSelChange = 1;
inline constexpr int kLbnSelChange = 1;
inline constexpr int kEnUpdate = 0x0400;
// A menu command arrives as OnCommand(commandId, kMenuCommand).
inline constexpr int kMenuCommand = 0;
// Notification code of WM_NOTIFY from a tab control whose selection the user changed.
inline constexpr int kTcnSelChange = -551;

// Ids of the standard buttons; OnCommand(kIdCancel, kBnClicked) is also what a host sends when the
// user closes a dialog whose procedure does not handle OnClose.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Selection index meaning "nothing selected" (CB_ERR / LB_ERR).
inline constexpr int kNoSelection = -1;

class DialogHost {
  public:
    virtual ~DialogHost() = default;

    // The template resource id this window was built from.
    virtual int ResourceId() const = 0;

    // ---- Window
    virtual void SetTitle(std::u16string_view title) = 0;
    virtual std::u16string Title() const = 0;
    // Ends a modal dialog with `result`; the host destroys the window after the procedure returns.
    virtual void EndDialog(int result) = 0;
    // Calls this window's procedure with OnCommand(controlId, notifyCode) at once and returns its answer
    // (SendMessage(WM_COMMAND)).
    virtual bool SendCommand(int controlId, int notifyCode) = 0;
    // Window timers: OnTimer(timerId) every `milliseconds` until killed. Setting an existing timer
    // restarts it with the new period.
    virtual void SetTimer(int timerId, unsigned milliseconds) = 0;
    virtual void KillTimer(int timerId) = 0;
    // The big icon of the window (icon resource id).
    virtual void SetIcon(int iconId) = 0;

    // ---- Menu bar (main window): loads the menu template and attaches it to the window.
    virtual void SetMenu(int menuResourceId) = 0;
    virtual void SetMenuPopupText(int position, std::u16string_view text) = 0;
    virtual void SetMenuItemText(int commandId, std::u16string_view text) = 0;

    // ---- Text of any control (labels, edits, buttons, group boxes)
    virtual void SetItemText(int id, std::u16string_view text) = 0;
    virtual std::u16string ItemText(int id) const = 0;
    // 8-bit texts of the image. Each byte is the character of the same code (Latin-1), so every byte
    // shows and reads back unchanged; a character above U+00FF reads as '?'.
    virtual void SetItemText8(int id, std::string_view text) = 0;
    virtual std::string ItemText8(int id) const = 0;
    // Moves an edit's caret to the end of its text.
    virtual void MoveCaretToEnd(int id) = 0;
    // An edit's caret as the number of characters before it (a line break counts as the two
    // characters CR LF, as in ItemText), and moving it there (EM_GETSEL, EM_SETSEL).
    virtual int CaretPosition(int id) const = 0;
    virtual void SetCaretPosition(int id, int position) = 0;
    // The most characters the user can type or paste into an edit (EM_LIMITTEXT); what does not
    // fit is refused. Text set by the program is never longer than the limit.
    virtual void SetTextLimit(int id, int characters) = 0;
    // Gives a control the keyboard focus; an edit has its whole text selected, as when the user tabs
    // into it (WM_NEXTDLGCTL), so what is typed next replaces it.
    virtual void SetFocus(int id) = 0;

    // ---- Check boxes and radio buttons
    virtual void SetCheck(int id, bool checked) = 0;
    virtual bool IsChecked(int id) const = 0;

    // ---- Enable and show
    virtual void Enable(int id, bool enabled) = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual void Show(int id, bool visible) = 0;
    virtual bool IsVisible(int id) const = 0;

    // ---- Drop-down lists and list boxes: items in order, each with an integer of the caller's
    virtual void ClearItems(int id) = 0;
    // Appends an item and returns its position.
    virtual int AddItem(int id, std::u16string_view text) = 0;
    virtual int ItemCount(int id) const = 0;
    virtual std::u16string ItemString(int id, int index) const = 0;
    virtual void SetItemData(int id, int index, std::intptr_t data) = 0;
    virtual std::intptr_t ItemData(int id, int index) const = 0;
    // kNoSelection, or an index outside the list, clears the selection.
    virtual void SetSelection(int id, int index) = 0;
    virtual int Selection(int id) const = 0;  // kNoSelection when nothing is selected

    // ---- Tab control: tabs in order; the selection is what the user last chose (0 at first)
    virtual void InsertTab(int id, int index, std::u16string_view text) = 0;
    virtual void SetTabText(int id, int index, std::u16string_view text) = 0;
    virtual std::u16string TabText(int id, int index) const = 0;
    virtual int TabCount(int id) const = 0;
    virtual int TabSelection(int id) const = 0;

    // ---- Time pickers (hours, minutes, seconds of a SYSTEMTIME)
    virtual void SetTime(int id, const TimeField& value) = 0;
    virtual TimeField Time(int id) const = 0;
    virtual void SetTimeRange(int id, const TimeField& lowest, const TimeField& highest) = 0;

    // ---- Up-down controls and progress bars
    virtual void SetUpDownRange(int id, int lowest, int highest) = 0;
    virtual void SetUpDownValue(int id, int value) = 0;
    virtual int UpDownValue(int id) const = 0;
    virtual void SetProgressRange(int id, int lowest, int highest) = 0;
    virtual void SetProgress(int id, int position) = 0;
};

}  // namespace korvan
