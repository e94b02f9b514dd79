#pragma once

// UiServices on Win32: message boxes, modal dialogs and pages built in memory from the template
// tables, the common file dialogs, the shell, and work requested by worker threads, which a hidden
// message window carries to the user-interface thread.

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/win32/win32_host_services.h"
#include "ui/ui_services.h"

namespace korvan {

class Win32UiServices final : public UiServices, public Win32HostServices {
  public:
    // Call on the user-interface thread; `instance` holds the icon and bitmap resources.
    explicit Win32UiServices(HINSTANCE instance);
    ~Win32UiServices() override;
    Win32UiServices(const Win32UiServices&) = delete;
    Win32UiServices& operator=(const Win32UiServices&) = delete;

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

    // True while the wait cursor is asked for: the tool's windows answer WM_SETCURSOR with it.
    bool WaitCursorShown() const override { return waitCursorDepth_ > 0; }
    // The window a message box for `owner` belongs to: `owner`, or while a modal dialog has
    // disabled the window of `owner`, the topmost modal dialog over it.
    static HWND MessageBoxOwner(HWND owner);

    // The tool's main window (the modal dialog run without owner) while it exists. Once it has
    // closed, posted work is dropped.
    HWND MainWindow() const { return mainWindow_; }
    void SetMainWindow(HWND window) override;

    // Message box flags and answers, as MessageBoxW takes and gives them.
    static UINT MessageBoxFlags(MessageIcon icon, MessageButtons buttons);
    static MessageAnswer AnswerOf(int result, MessageButtons buttons);

  private:
    static LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunPostedTasks();
    void RunPostedResults();
    std::optional<std::filesystem::path> RunFileDialog(DialogHost* owner, const FileDialogOptions& options,
                                                       bool save);

    HINSTANCE instance_;
    HHOOK pageKeysHook_ = nullptr;
    HWND mainWindow_ = nullptr;
    HWND messageWindow_ = nullptr;
    bool mainWindowClosed_ = false;
    bool runningTasks_ = false;
    std::mutex queueMutex_;
    std::deque<std::function<void()>> tasks_;    // guarded by queueMutex_
    std::deque<std::function<void()>> results_;  // guarded by queueMutex_
    int waitCursorDepth_ = 0;
    HCURSOR cursorBeforeWait_ = nullptr;
};

}  // namespace korvan
