#pragma once

// The platform services of the Qt front end: message boxes, modal dialogs and pages built by
// QtDialogHost, the file dialogs, the web browser, posted close requests and message boxes posted
// from other threads. One instance per run, created and used on the user-interface thread after
// the QApplication exists.

#include <QObject>
#include <QPointer>
#include <QTranslator>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/qt/qt_menu_lookup.h"
#include "ui/ui_services.h"

class QWidget;

namespace korvan {

class QtDialogHost;
struct MenuTemplate;

class QtUiServices final : public UiServices {
  public:
    // `menus` finds a menu template by its resource id (nullptr when there is none).
    using MenuLookup = QtMenuLookup;

    explicit QtUiServices(MenuLookup menus);
    // Every window still open is destroyed. The threads that post message boxes must have been
    // stopped before.
    ~QtUiServices() override;
    QtUiServices(const QtUiServices&) = delete;
    QtUiServices& operator=(const QtUiServices&) = delete;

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
    void OpenWebAddress(std::u16string_view address) override;
    void PostCloseRequest(DialogHost& window) override;
    void PostToUiThread(std::function<void()> task) override;
    void PostResultToUiThread(std::function<void()> task) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void RunBusy(DialogHost* owner, const std::function<void()>& work) override;

    // ---- Beyond the interface
    // Opens a top-level dialog without waiting for it to end: builds it, runs OnInit and shows it
    // (RunModalDialog is this, a modal loop and CloseDialog). A dialog that ended during OnInit is
    // not shown (Ended() is true); it still has to be closed.
    QtDialogHost* OpenDialog(DialogHost* owner, const DialogTemplate& dialog, DialogProcedure& procedure);
    // Destroys a dialog: OnDestroy, then its pages that are still alive, then the window.
    void CloseDialog(QtDialogHost* host);
    // The device-change notification, sent to every open top-level window (WM_DEVICECHANGE).
    void BroadcastDeviceChange();

    const MenuTemplate* FindMenu(int menuResourceId) const;
    // The Qt host behind a DialogHost of this run, or nullptr.
    QtDialogHost* HostOf(const DialogHost* host) const;
    // The main window: the first open top-level window without owner. Posted tasks run only while
    // it is open.
    QtDialogHost* MainWindow() const;

    // Qt's own texts (message box buttons, the file dialogs) in the tool's current language: Qt's
    // translation of that language is loaded, and replaced when the language has changed. Called
    // before each message box and file dialog; a language Qt has no translation for keeps English.
    void FollowCatalogueLanguage();

  private:
    struct Entry {
        std::unique_ptr<QtDialogHost> host;
        std::uint64_t serial = 0;
        QtDialogHost* parent = nullptr;  // pages: the window whose tab control holds them
    };

    QtDialogHost* Register(std::unique_ptr<QtDialogHost> host, QtDialogHost* parent);
    void Retire(QtDialogHost* host);
    void DeleteRetired();
    std::optional<std::filesystem::path> ChooseFile(DialogHost* owner, const FileDialogOptions& options,
                                                    bool save);
    QWidget* ParentWidget(DialogHost* owner) const;
    void RunPostedTasks();
    void RunPostedResult();
    void DropPostedTasks();
    // The widget a message box for `owner` belongs to: the owner's window, or the topmost modal
    // dialog while one is open over it.
    QWidget* MessageBoxParent(DialogHost* owner) const;

    MenuLookup menus_;
    std::vector<Entry> hosts_;
    std::vector<std::unique_ptr<QtDialogHost>> retired_;
    std::uint64_t nextSerial_ = 1;
    // Lives on the user-interface thread; posted work and deferred deletions run in its context.
    std::unique_ptr<QObject> receiver_;
    std::mutex postedMutex_;
    std::deque<std::function<void()>> postedTasks_;    // guarded by postedMutex_
    std::deque<std::function<void()>> postedResults_;  // guarded by postedMutex_
    bool runningPostedTasks_ = false;                // user-interface thread only
    std::unique_ptr<QTranslator> qtTranslator_;      // installed while it holds a translation
    int translatedLanguage_ = -1;                    // the Language it was loaded for; -1: none yet
};

}  // namespace korvan
