#pragma once

// DialogHost over a real Win32 dialog: every call forwards to the control's window messages, and
// the dialog procedure turns the window's messages into calls of the platform-free procedure.

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/win32_host_services.h"
#include "ui/dialog_host.h"
#include "ui/dialog_procedure.h"
#include "ui/templates/template_types.h"

namespace korvan {

// What the Indirect dialog functions pass to Win32DialogProc as their parameter.
struct Win32DialogCreation {
    const DialogTemplate* dialog = nullptr;
    DialogProcedure* procedure = nullptr;
    Win32HostServices* services = nullptr;
    HINSTANCE instance = nullptr;
    bool topLevel = false;  // a modal dialog without owner: the tool's main window
};

// The dialog procedure of every window the tool creates.
INT_PTR CALLBACK Win32DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class Win32DialogHost final : public DialogHost {
  public:
    Win32DialogHost(HWND window, const Win32DialogCreation& creation);
    ~Win32DialogHost() override;
    Win32DialogHost(const Win32DialogHost&) = delete;
    Win32DialogHost& operator=(const Win32DialogHost&) = delete;

    // The host of a window created by Win32DialogProc, or nullptr.
    static Win32DialogHost* Of(HWND window);
    // The window of a host (nullptr for nullptr).
    static HWND WindowOf(const DialogHost* host);

    HWND Window() const { return window_; }
    const DialogTemplate& Template() const { return dialog_; }
    DialogProcedure& Procedure() const { return procedure_; }

    // DialogHost
    int ResourceId() const override { return dialog_.resourceId; }
    void SetTitle(std::u16string_view title) override;
    std::u16string Title() const override;
    void EndDialog(int result) override;
    bool SendCommand(int controlId, int notifyCode) override;
    void SetTimer(int timerId, unsigned milliseconds) override;
    void KillTimer(int timerId) override;
    void SetIcon(int iconId) override;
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

    // How far the rows of tabs beyond the first have pushed a tab control's display area down (and
    // grown the control and the window).
    int TabRowsExtraHeight(int tabControlId) const;
    // Places a page (a child dialog of a tab control) over the whole display area of its tab
    // control, below the rows of tabs and inside the border, whatever its template's size says.
    static void FitPageToTab(HWND page);

    // The width a top-level window needs for its title bar to show the whole title: the title in
    // the caption font, the window icon, the caption boxes and the borders.
    static int TitleBarWidth(HWND window);

    // One message of the window, after WM_INITDIALOG. Returns what the dialog procedure returns.
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  private:
    // While one of these lives, the notifications that the controls send because of a change made
    // from code are not passed to the procedure: only user actions reach it.
    class Quiet {
      public:
        explicit Quiet(const Win32DialogHost& host) : host_(host) { ++host_.quiet_; }
        ~Quiet() { --host_.quiet_; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

      private:
        const Win32DialogHost& host_;
    };

    HWND Item(int id) const;
    // The list kind of a control: list box or drop-down list (from the template, else the class).
    bool IsListBox(int id) const;
    // Grows or shrinks the window so that its client area keeps the template's size; a menu bar
    // that is attached or whose texts change would otherwise take its height from the client area.
    void KeepClientSize();
    // A multi-line tab control whose texts need more than one row grows by the extra rows, with the
    // window, and fits its pages to the display area below them, so every tab shows and no page
    // covers one.
    void FitTabRows(int id);
    HBRUSH BackgroundBrush(std::uint32_t colour);
    // An edit's EN_UPDATE or EN_CHANGE: false when the change brought a character other than a
    // digit into a digits-only field; the field then gets back its text and caret.
    bool AcceptsEditChange(HWND edit, int notifyCode);
    // Widens a window whose title is wider than its template allows, its controls kept in the
    // middle, so that the title bar shows the whole title.
    void WidenForTitle();
    // Statics drawn as web links: their control ids, and the underlined font they are given.
    bool IsWebLink(HWND control) const;
    void PrepareWebLinks();
    // The zero-size labels that carry fields' names (Win32ZOrder): which label's text each repeats;
    // a field without a label takes its window's name, a page's from its tab, a dialog's its title.
    void FindNameCarriers();
    void NameRecordListFromTab();
    // What Windows does not scale itself when the window's DPI changes: the link font, the pictures
    // (each at the scale of the DPI), the icons, the tab rows and the pages in them.
    void FollowDpi(const RECT& suggested);
    void PickPictures();

    HWND window_;
    const DialogTemplate& dialog_;
    DialogProcedure& procedure_;
    Win32HostServices* services_;
    HINSTANCE instance_;
    bool topLevel_;
    mutable int quiet_ = 0;
    SIZE clientSize_{};  // the client area as the template made it, plus the extra tab rows
    std::map<int, int> tabRowsExtra_;  // tab control id -> the height its extra rows take
    HMENU menu_ = nullptr;
    HBRUSH brush_ = nullptr;
    HFONT linkFont_ = nullptr;
    std::uint32_t brushColour_ = 0;
    int dpi_ = 96;     // the DPI the window is laid out for
    int iconId_ = 0;   // the icon SetIcon gave, loaded again at each DPI
    std::vector<HBITMAP> pictures_;  // pictures loaded for the DPI, deleted with the window
    std::multimap<int, int> nameCarriers_;  // label control id -> id of a carrier repeating its text
    std::vector<int> windowNameCarriers_;   // carriers of fields without a label: their window names them
};

}  // namespace korvan
