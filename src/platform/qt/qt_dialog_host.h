#pragma once

// A window built from a dialog template with Qt Widgets, driven by a platform-free dialog
// procedure. Each template control becomes one widget at its dialog-unit rectangle; the widget's
// user-driven signals become the procedure's notifications, and changes made through DialogHost
// are made with the widget's signals blocked, so they send none.

#include <QFont>
#include <QPointer>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_menu_lookup.h"
#include "ui/dialog_host.h"
#include "ui/dialog_procedure.h"
#include "ui/templates/template_types.h"

class QEventLoop;
class QLabel;
class QMenuBar;
class QScrollArea;
class QMenu;
class QAction;
class QTimer;
class QWidget;
class QString;

namespace korvan {

class DialogWindow;
class TabFrame;

class QtDialogHost final : public DialogHost {
  public:
    // A top-level dialog (`pageParent` null; `owner` may be null) or a page inside a tab frame.
    QtDialogHost(QtMenuLookup menus, const DialogTemplate& dialog, DialogProcedure& procedure,
                 QtDialogHost* owner, TabFrame* pageParent);
    ~QtDialogHost() override;
    QtDialogHost(const QtDialogHost&) = delete;
    QtDialogHost& operator=(const QtDialogHost&) = delete;

    // The width a top-level window needs for its title bar to show the whole title: the title in
    // the title bar's font (the application's, in bold, as window managers draw titles), and room
    // for the window icon, the close box and the minimise box if there is one, each two lines of
    // that font wide, with a line's width of margin at either end.
    static int TitleBarWidth(const QString& title, bool minimiseBox);

    // ---- DialogHost
    int ResourceId() const override;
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

    // ---- For the services and for tests
    const DialogTemplate& Template() const { return dialog_; }
    DialogProcedure& Procedure() { return procedure_; }
    // The dialog window (top level) or the page widget (child).
    QWidget* Window() const { return root_; }
    // The widget of a control, or nullptr when the template has no such id.
    QWidget* ControlWidget(int id) const;
    QMenuBar* MenuBar() const { return menuBar_; }
    QtDialogHost* Owner() const { return owner_; }
    bool IsChild() const { return pageParent_ != nullptr; }
    TabFrame* TabControl(int id) const;
    DialogBaseUnits BaseUnits() const { return base_; }

    // Runs OnInit (WM_INITDIALOG) and, unless the dialog ended there, shows the window.
    void Initialise();
    // Runs a modal loop until EndDialog.
    void RunModalLoop();
    bool Ended() const { return ended_; }
    int Result() const { return result_; }
    // The close box: OnClose, or IDCANCEL when the procedure leaves it to the default handling.
    void HandleCloseBox();
    void DeliverDeviceChange();
    // Runs OnDestroy and stops the timers; after it no notification reaches the procedure.
    void Destroy();
    bool Destroyed() const { return destroyed_; }
    // True while a notification of this window is being handled.
    bool Dispatching() const { return dispatchDepth_ > 0; }

  private:
    struct Control {
        int id = 0;
        ControlClass kind = ControlClass::Static;
        std::uint32_t styles = 0;
        QWidget* widget = nullptr;
        int radioGroup = 0;
        int buddy = -1;  // up-down: index of its buddy edit
        int upDownLow = 0;
        int upDownHigh = 100;
        int upDownValue = 0;
        TimeField time;  // time picker: the date part and milliseconds it was given
        int textLimit = -1;  // multi-line edit: most characters (CR LF counting two); -1: no limit
        int label = -1;      // field: index of the control whose text names it for a screen reader
        // Drop-down list named by a check box, a group box or a label that already labels a field: a
        // hidden label that carries its name as the "labelled by" relation, the only name a Linux
        // screen reader takes for a drop-down list.
        QLabel* nameCarrier = nullptr;
    };

    void BuildWindow();
    void BuildControls(QWidget* client);
    QWidget* CreateControl(const ControlTemplate& source, QWidget* client);
    void ConnectControl(std::size_t index);
    // A multi-line edit over its text limit drops what was just typed or pasted until it fits.
    void RefuseBeyondLimit(std::size_t index);
    void PlaceUpDown(std::size_t index);
    // Gives every field the accessible name of its label, or a label's fields its new text.
    void NameFields();
    // Puts the focus ring around the control that holds `focus`, or hides it.
    void FrameFocus(QWidget* focus);
    void NameFieldsOf(std::size_t labelIndex);
    void StepUpDown(std::size_t index, int delta);
    void ApplyBackground();
    // The size a window manager's frame (title bar and borders) adds to a top-level window.
    QSize FrameExtent() const;
    // Puts the window's content into a scroll area when it is larger than `room`.
    void FitOnScreen(QSize room);
    // Widens a window whose title is wider than its template in the current language, its
    // controls kept in the middle, so that the title bar shows the whole title.
    void WidenForTitle();

    // Counts the list changes made from code under way, whose selection signals notify nobody.
    struct ListChangeFromCode {
        explicit ListChangeFromCode(int& depth) : depth_(depth) { ++depth_; }
        ~ListChangeFromCode() { --depth_; }
        ListChangeFromCode(const ListChangeFromCode&) = delete;
        ListChangeFromCode& operator=(const ListChangeFromCode&) = delete;

      private:
        int& depth_;
    };

    template <class F>
    void Dispatch(F&& handler);
    void Notify(int controlId, int notifyCode);

    Control* Find(int id);
    const Control* Find(int id) const;

    QtMenuLookup menus_;
    const DialogTemplate& dialog_;
    DialogProcedure& procedure_;
    QtDialogHost* owner_;
    TabFrame* pageParent_;
    QFont font_;
    DialogBaseUnits base_;

    QPointer<QWidget> root_;
    DialogWindow* window_ = nullptr;  // top-level dialogs only
    QWidget* client_ = nullptr;
    class FocusRing* focusRing_ = nullptr;  // frames the focused control of client_
    QScrollArea* scroll_ = nullptr;  // only for a window larger than its screen
    QMenuBar* menuBar_ = nullptr;
    std::vector<QMenu*> popups_;
    std::unordered_map<int, QAction*> menuItems_;
    // Owns every signal connection and timer; deleting it cuts the procedure off from the widgets.
    std::unique_ptr<QObject> context_;
    std::unordered_map<int, QTimer*> timers_;

    std::vector<Control> controls_;
    std::unordered_map<int, std::size_t> byId_;

    QEventLoop* loop_ = nullptr;
    bool ended_ = false;
    int result_ = 0;
    bool destroyed_ = false;
    int dispatchDepth_ = 0;
    int listChangesFromCode_ = 0;
};

}  // namespace korvan
