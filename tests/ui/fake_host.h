#pragma once

// The fake host: plain state per control built from the templates, a scripted user that sends the
// notifications Win32 sends, code-driven changes that send none, scripted answers for message
// boxes, modal dialogs and file dialogs, and a virtual clock for window timers.
//
// A user action on a control that a real user could not reach (unknown, disabled, hidden, of the
// wrong kind) fails the running test, as does a modal dialog that its script leaves open.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/dialog_host.h"
#include "ui/dialog_procedure.h"
#include "ui/templates/template_types.h"
#include "ui/ui_services.h"

namespace korvan {

struct FakeItem {
    std::u16string text;
    std::intptr_t data = 0;
};

struct FakeControl {
    const ControlTemplate* layout = nullptr;
    std::u16string text;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    std::vector<FakeItem> items;
    int selection = kNoSelection;
    std::vector<std::u16string> tabs;
    int tabSelection = 0;
    TimeField time{};
    std::optional<std::pair<TimeField, TimeField>> timeRange;
    int upDownLowest = 0;
    int upDownHighest = 100;
    int upDownValue = 0;
    int buddy = 0;  // up-down: the edit just before it in the template (UDS_AUTOBUDDY), or 0
    int progressLowest = 0;
    int progressHighest = 100;
    int progress = 0;
    std::size_t caret = 0;
    std::size_t anchor = 0;  // an edit's selection runs from here to the caret
    bool dropped = false;    // a drop-down list opened with the keyboard
    int highlight = 0;       // the item highlighted in the opened list
    std::size_t textLimit = 30000;  // an edit's EM_LIMITTEXT; what goes beyond it is refused

    ControlClass Kind() const { return layout->kind; }
};

class FakeHost;

// Keys the scripted user presses in the focused control.
enum class FakeKey {
    Down,
    Up,
    Home,
    End,
    ShiftLeft,
    Space,
    Enter,
    Escape,
    Tab,
    ShiftTab,
    AltDown,
    Letter,
    // The keys that move through a tab control's pages from anywhere in its window.
    CtrlTab,
    CtrlShiftTab,
    CtrlPageDown,
    CtrlPageUp,
};

class FakeDialog : public DialogHost {
  public:
    FakeDialog(FakeHost& fake, const DialogTemplate& layout, DialogProcedure& procedure, FakeDialog* parent);

    // ---- DialogHost
    int ResourceId() const override { return layout_.resourceId; }
    void SetTitle(std::u16string_view title) override { title_ = title; }
    std::u16string Title() const override { return title_; }
    void EndDialog(int result) override;
    bool SendCommand(int controlId, int notifyCode) override;
    void SetTimer(int timerId, unsigned milliseconds) override;
    void KillTimer(int timerId) override;
    void SetIcon(int iconId) override { iconId_ = iconId; }
    void SetMenu(int menuResourceId) override;
    void SetMenuPopupText(int position, std::u16string_view text) override;
    void SetMenuItemText(int commandId, std::u16string_view text) override;
    void SetItemText(int id, std::u16string_view text) override;
    std::u16string ItemText(int id) const override;
    void SetItemText8(int id, std::string_view text) override;
    std::string ItemText8(int id) const override;
    void MoveCaretToEnd(int id) override;
    int CaretPosition(int id) const override;
    void SetCaretPosition(int id, int position) override;
    void SetTextLimit(int id, int characters) override;
    void SetFocus(int id) override;
    void SetCheck(int id, bool checked) override;
    bool IsChecked(int id) const override;
    void Enable(int id, bool enabled) override;
    bool IsEnabled(int id) const override;
    void Show(int id, bool visible) override;
    bool IsVisible(int id) const override;
    void ClearItems(int id) override;
    int AddItem(int id, std::u16string_view text) override;
    int ItemCount(int id) const override;
    std::u16string ItemString(int id, int index) const override;
    void SetItemData(int id, int index, std::intptr_t data) override;
    std::intptr_t ItemData(int id, int index) const override;
    void SetSelection(int id, int index) override;
    int Selection(int id) const override;
    void InsertTab(int id, int index, std::u16string_view text) override;
    void SetTabText(int id, int index, std::u16string_view text) override;
    std::u16string TabText(int id, int index) const override;
    int TabCount(int id) const override;
    int TabSelection(int id) const override;
    void SetTime(int id, const TimeField& value) override;
    TimeField Time(int id) const override;
    void SetTimeRange(int id, const TimeField& lowest, const TimeField& highest) override;
    void SetUpDownRange(int id, int lowest, int highest) override;
    void SetUpDownValue(int id, int value) override;
    int UpDownValue(int id) const override;
    void SetProgressRange(int id, int lowest, int highest) override;
    void SetProgress(int id, int position) override;

    // ---- The scripted user
    // A click on a check box (toggles it), radio button (checks it, clears its group) or push button.
    void Click(int id);
    // Chooses item `index` of a drop-down list or list box.
    void Select(int id, int index);
    // Types the characters one by one at the caret, with EN_UPDATE after each accepted one. A digits-
    // only edit refuses other characters (no notification); an upper-case edit turns letters to capitals.
    // A character beyond the edit's text limit is refused; a paste keeps what fits.
    void Type(int id, std::u16string_view text);
    // Pastes the text at the caret in one change (one EN_UPDATE).
    void Paste(int id, std::u16string_view text);
    // Selects the whole text and pastes over it.
    void ReplaceText(int id, std::u16string_view text);
    // Sets a time picker's hours, minutes and seconds with its arrows; the date it holds stays. The
    // picker takes only times within its range (a time outside fails the test). Like the pickers of
    // the front ends it sends the page no command.
    void ChooseTime(int id, int hour, int minute, int second);
    void PlaceCaret(int id, std::size_t position);
    // A click on an up-down's arrow (or an arrow key in its buddy): the value moves `steps` toward
    // the upper (positive) or lower end of the range, and a buddy edit shows the new number with
    // EN_UPDATE, as UDS_SETBUDDYINT does. At an end of the range nothing changes.
    void StepUpDown(int id, int steps);
    // Chooses a tab (WM_NOTIFY TCN_SELCHANGE).
    void SelectTab(int id, int index);
    void ChooseMenu(int commandId);
    // The close box: OnClose, or OnCommand(IDCANCEL) when the procedure leaves it to the default.
    void PressCloseBox();
    // The Esc key: the dialog manager sends OnCommand(IDCANCEL).
    void PressEscape();
    // A key pressed in the focused control, as the control and the dialog manager take it: arrows,
    // Home, End and a first letter move a list's selection (with its notice), Alt+Down opens a
    // drop-down list whose Enter or Esc closes it again, Space clicks a button, arrows step an
    // up-down from its buddy, Shift+Left extends an edit's selection, Tab and Shift+Tab move the focus
    // to the next or previous enabled tab stop (the tab strip, then the controls of its page), Enter
    // presses the focused push button, else the default one, Esc IDCANCEL, and Ctrl with Tab,
    // Shift+Tab, Page Down or Page Up selects the next or previous tab. A push button that has the
    // focus only from WM_INITDIALOG's default is not the default button yet: Enter there presses
    // the template's default button, or sends IDOK. In a page (a child dialog) the keys of the dialog
    // manager are those of its parent: Enter never presses a page's button.
    void PressKey(FakeKey key, char16_t letter = 0);
    // The window whose control has the keyboard focus: a page of this window, or this window.
    FakeDialog& FocusWindow();
    // A device arrived or left (WM_DEVICECHANGE).
    void DeviceChange();

    // ---- Inspection
    const FakeControl& Control(int id) const;
    bool HasControl(int id) const;
    bool Ended() const { return ended_; }
    int Result() const { return result_; }
    int IconId() const { return iconId_; }
    int MenuId() const { return menuId_; }
    std::u16string MenuPopupText(int position) const;
    std::u16string MenuItemText(int commandId) const;
    bool HasTimer(int timerId) const { return timers_.count(timerId) != 0; }
    FakeDialog* Parent() const { return parent_; }
    // A child dialog inside its parent's tab control (a modal dialog's parent is its owner).
    bool IsPage() const { return parent_ != nullptr && layout_.Has(kDialogChild); }
    DialogProcedure& Procedure() const { return procedure_; }
    const DialogTemplate& Layout() const { return layout_; }
    int FocusedControl() const { return focus_; }
    // Counts the windows the host created, so a window made again is told from the one before.
    int Serial() const { return serial_; }

  private:
    friend class FakeHost;
    struct Timer {
        unsigned period = 0;
        std::uint64_t due = 0;
    };

    FakeControl* Find(int id);
    const FakeControl* Find(int id) const;
    // The control a user action goes to, or nullptr (after failing the test) when no user could.
    FakeControl* Reachable(int id, const char* action);
    // Replaces an edit's selection (or inserts at the caret); false when nothing fitted.
    bool InsertAtCaret(FakeControl& control, std::u16string_view text);
    // Moves a list's selection as a key does and sends its notice when it changed.
    void MoveListSelection(int id, FakeControl& control, int index);
    // The tab stops in Tab order: this window's, each tab control followed by its pages' stops.
    std::vector<std::pair<FakeDialog*, int>> TabStops();
    void MoveFocusToTabStop(bool forward);
    // Ctrl+Tab and the like: the first tab control's next or previous tab, round the ends.
    void StepTabs(bool forward);
    // Enter and Esc as the dialog manager of this (top-level) window takes them.
    void PressEnter(FakeDialog& focusWindow);
    // The focus WM_INITDIALOG's TRUE gives: the first enabled, visible tab stop.
    void FocusFirstTabStop();

    FakeHost& fake_;
    const DialogTemplate& layout_;
    DialogProcedure& procedure_;
    FakeDialog* parent_;
    std::unordered_map<int, FakeControl> controls_;
    std::vector<FakeControl> anonymous_;  // labels and bitmaps without an id
    std::u16string title_;
    int iconId_ = 0;
    int menuId_ = 0;
    std::vector<std::u16string> menuPopups_;
    std::map<int, std::u16string> menuItems_;
    std::map<int, Timer> timers_;
    int focus_ = 0;
    bool focusFromInit_ = false;       // the focus is where WM_INITDIALOG's default put it
    FakeDialog* focusPage_ = nullptr;  // the page whose control has the focus (top-level windows)
    bool ended_ = false;
    int result_ = 0;
    int serial_ = 0;
};

struct MessageBoxRecord {
    std::u16string text;
    std::u16string caption;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
    int ownerResourceId = 0;  // 0: no owner
    bool waitCursor = false;  // the wait cursor was shown as the box came up
};

struct FileDialogRecord {
    bool save = false;
    FileDialogOptions options;
    int ownerResourceId = 0;
};

class FakeHost : public UiServices {
  public:
    FakeHost() = default;
    // Frees the windows still open without calling their procedures (those may be gone already):
    // close windows with DestroyWindow while their procedures live.
    ~FakeHost() override = default;

    // ---- Scripts
    // The answer to the next message box; without one, a box answers with its default button.
    void AnswerNextMessageBox(MessageAnswer answer) { answers_.push_back(answer); }
    // What the user does in the next modal dialog of this resource id; it must end the dialog.
    void OnModalDialog(int resourceId, std::function<void(FakeDialog&)> script);
    // The file the user picks in the next file dialog (nothing: cancel).
    void ChooseFileNext(std::optional<std::filesystem::path> path) { files_.push_back(std::move(path)); }

    // ---- Windows
    // Opens a top-level window and runs its OnInit; it stays open until DestroyWindow.
    FakeDialog& OpenWindow(const DialogTemplate& layout, DialogProcedure& procedure);
    // Destroys a window: its OnDestroy, then its children's.
    void DestroyWindow(FakeDialog& window);
    // The newest open window built from this resource, or nullptr.
    FakeDialog* FindWindow(int resourceId) const;
    // The child dialogs (pages) of a window, oldest first.
    std::vector<FakeDialog*> ChildrenOf(const FakeDialog* parent) const;
    std::size_t OpenWindowCount() const { return windows_.size(); }

    // ---- Message loop and clock
    // Delivers posted close requests and tasks posted from other threads.
    void RunMessageLoop();
    // Moves the virtual clock on and fires the window timers that fall due, in time order.
    void AdvanceClock(unsigned milliseconds);
    std::uint64_t Now() const { return now_; }

    // ---- What happened
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return messageBoxes_; }
    const std::vector<FileDialogRecord>& FileDialogs() const { return fileDialogs_; }
    const std::vector<int>& ModalDialogsRun() const { return modalRuns_; }
    const std::vector<std::u16string>& WebAddresses() const { return webAddresses_; }

    // ---- UiServices
    MessageAnswer ShowMessageBox(DialogHost* owner, std::u16string_view text, std::u16string_view caption,
                                 MessageIcon icon, MessageButtons buttons) override;
    int RunModalDialog(DialogHost* owner, const DialogTemplate& dialog, DialogProcedure& procedure) override;
    DialogHost* CreateChildDialog(DialogHost& parent, int tabControlId, const DialogTemplate& dialog,
                                  DialogProcedure& procedure) override;
    void DestroyChildDialog(DialogHost* child) override;
    std::optional<std::filesystem::path> ChooseOpenFile(DialogHost* owner,
                                                        const FileDialogOptions& options) override;
    std::optional<std::filesystem::path> ChooseSaveFile(DialogHost* owner,
                                                        const FileDialogOptions& options) override;
    void OpenWebAddress(std::u16string_view address) override { webAddresses_.emplace_back(address); }
    void PostCloseRequest(DialogHost& window) override;
    void PostToUiThread(std::function<void()> task) override;
    // Runs the work on a thread of its own and delivers posted tasks until it ends.
    void RunBusy(DialogHost* owner, const std::function<void()>& work) override;
    // The owners (resource ids, 0 for none) of the RunBusy calls so far.
    const std::vector<int>& BusyOwners() const { return busyOwners_; }
    void BeginWaitCursor() override { ++waitCursorDepth_; ++waitCursorsShown_; }
    void EndWaitCursor() override { --waitCursorDepth_; }
    // True while the wait cursor is shown; how often it was; whether it was shown as each RunBusy began.
    bool WaitCursorShown() const { return waitCursorDepth_ > 0; }
    int WaitCursorsShown() const { return waitCursorsShown_; }
    const std::vector<bool>& BusyWaitCursors() const { return busyWaitCursors_; }

  private:
    void RunPostedTasks();
    friend class FakeDialog;
    FakeDialog& Create(const DialogTemplate& layout, DialogProcedure& procedure, FakeDialog* parent);
    bool IsOpen(const FakeDialog* window) const;
    std::optional<std::filesystem::path> NextFile(DialogHost* owner, const FileDialogOptions& options,
                                                  bool save);

    std::list<std::unique_ptr<FakeDialog>> windows_;
    std::deque<MessageAnswer> answers_;
    std::deque<std::pair<int, std::function<void(FakeDialog&)>>> modalScripts_;
    std::deque<std::optional<std::filesystem::path>> files_;
    std::vector<MessageBoxRecord> messageBoxes_;
    std::vector<FileDialogRecord> fileDialogs_;
    std::vector<int> modalRuns_;
    std::vector<int> busyOwners_;
    int waitCursorDepth_ = 0;
    std::vector<bool> busyWaitCursors_;
    int waitCursorsShown_ = 0;
    std::vector<std::u16string> webAddresses_;
    std::vector<FakeDialog*> closeRequests_;
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
    std::uint64_t now_ = 0;
    int created_ = 0;
};

}  // namespace korvan
