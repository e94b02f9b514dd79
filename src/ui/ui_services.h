#pragma once

// What the platform-free windows need of the platform besides their own controls: message boxes,
// modal and child dialogs, file dialogs, the web browser and the close request. One instance per run,
// implemented by each front end and by the fake host of the tests. Everything here is called on the
// user-interface thread, except PostToUiThread.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvan {

class DialogHost;
class DialogProcedure;
struct DialogTemplate;

enum class MessageIcon { Warning, Error, Information, Question };

enum class MessageButtons {
    Ok,              // MB_OK
    YesNoDefaultNo,  // MB_YESNO | MB_DEFBUTTON2: No is the default button
};

enum class MessageAnswer { Ok, Yes, No, Cancel };

// A file dialog with one filter entry. `initialName` is what the name field holds when it opens
// (empty: nothing).
struct FileDialogOptions {
    std::u16string filterDescription;  // e.g. u"*.gsm"
    std::u16string filterPattern;      // e.g. u"*.gsm"
    std::u16string defaultExtension;   // without the dot; added when the user types a name without one
    std::filesystem::path initialName;
    bool fileMustExist = false;    // open dialog: OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST
    bool promptOverwrite = false;  // save dialog: OFN_OVERWRITEPROMPT, asks before replacing a file
};

class UiServices {
  public:
    virtual ~UiServices() = default;

    // A modal message box owned by `owner` (nullptr: no owner). Returns the button the user chose;
    // closing the box counts as its default or cancel button (No for YesNoDefaultNo, Ok for Ok).
    // While a modal dialog is open over `owner`, the box belongs to the topmost modal dialog instead:
    // it shows in front, and every window under that dialog stays disabled after the box.
    virtual MessageAnswer ShowMessageBox(DialogHost* owner, std::u16string_view text,
                                         std::u16string_view caption, MessageIcon icon,
                                         MessageButtons buttons) = 0;

    // Runs a modal dialog built from `dialog` with `procedure` and returns the result that the
    // procedure passed to EndDialog. The owner (nullptr: none) is disabled while the dialog is open.
    virtual int RunModalDialog(DialogHost* owner, const DialogTemplate& dialog,
                               DialogProcedure& procedure) = 0;

    // Creates a visible child dialog (a page) inside the tab control `tabControlId` of `parent`, at the
    // template's position within the tab control, and runs its OnInit. The host stays valid until
    // DestroyChildDialog; a child still alive when its parent is destroyed is destroyed after the
    // parent's OnDestroy.
    virtual DialogHost* CreateChildDialog(DialogHost& parent, int tabControlId, const DialogTemplate& dialog,
                                          DialogProcedure& procedure) = 0;
    // Destroys a child dialog: its procedure's OnDestroy runs while the controls still exist.
    virtual void DestroyChildDialog(DialogHost* child) = 0;

    // The common file dialogs. Nothing when the user cancels. The name returned is final: the host
    // adds the default extension to a name typed without one, and with promptOverwrite it asks
    // about replacing the file of that final name.
    virtual std::optional<std::filesystem::path> ChooseOpenFile(DialogHost* owner,
                                                                const FileDialogOptions& options) = 0;
    virtual std::optional<std::filesystem::path> ChooseSaveFile(DialogHost* owner,
                                                                const FileDialogOptions& options) = 0;

    // Opens a web address in the user's browser.
    virtual void OpenWebAddress(std::u16string_view address) = 0;

    // Asks `window` to close as if the user had pressed its close box: its OnClose runs later, from
    // the message loop, not inside this call (PostMessage(WM_CLOSE)).
    virtual void PostCloseRequest(DialogHost& window) = 0;

    // Work requested by another thread, such as the worker's "communication failed" message box:
    // safe to call from any thread; returns at once, and the user-interface thread runs the tasks
    // from its message loop in the order they were posted. Tasks still waiting when the main window
    // has closed are dropped. (The task reads the catalogue on the user-interface thread, so a
    // language switch never races with it.)
    virtual void PostToUiThread(std::function<void()> task) = 0;

    // Like PostToUiThread, for a result that an open window waits for (a diagnostics poll's): it
    // does not wait behind a posted task that is still running, such as the "communication failed"
    // box that the link's worker posted a moment earlier, so the window shows the result at once,
    // behind that box. Results run in the order they were posted, and are dropped once the main
    // window has closed. Without a message loop of its own a host may queue them with the tasks.
    virtual void PostResultToUiThread(std::function<void()> task) { PostToUiThread(std::move(task)); }

    // The wait cursor over the tool's windows from BeginWaitCursor until the matching
    // EndWaitCursor, which brings back the cursor shown before: a transfer of several seconds shows
    // that the tool is at work. Pairs may nest. User-interface thread only.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

    // Runs `work` on a thread of its own and returns when it has ended. Meanwhile the user-interface
    // thread goes on painting and runs posted tasks, while `owner`'s top-level window takes no input,
    // so a long exchange with the gateway never leaves a window that does not respond. Called on the
    // user-interface thread; `work` must not touch any window. Without a message loop of its own a
    // host may run the work in place (the default).
    virtual void RunBusy(DialogHost* owner, const std::function<void()>& work) {
        (void)owner;
        work();
    }
};

// The wait cursor for the life of this object.
class WaitCursor {
  public:
    explicit WaitCursor(UiServices& services) : services_(services) { services_.BeginWaitCursor(); }
    ~WaitCursor() { services_.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    UiServices& services_;
};

}  // namespace korvan
