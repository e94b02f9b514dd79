#include "platform/win32/win32_ui_services.h"

#include <commdlg.h>
#include <shellapi.h>

#include <iostream>
#include <thread>
#include <vector>

#include "platform/win32/dialog_template_builder.h"
#include "platform/win32/win32_dialog_host.h"
#include "platform/win32/win32_text.h"

namespace korvan {
namespace {

constexpr wchar_t kMessageWindowClass[] = L"KorvanUiServicesMessages";
constexpr UINT kRunPostedTasks = WM_APP + 1;
constexpr UINT kRunPostedResults = WM_APP + 2;

// A visible window of this thread that `owner` owns: an enabled one if there is one (the dialog
// that takes input), else a disabled one (under a dialog of its own), else none.
HWND OwnedWindow(HWND owner) {
    struct Search {
        HWND owner;
        HWND enabled = nullptr;
        HWND disabled = nullptr;
    } search{owner};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* s = reinterpret_cast<Search*>(parameter);
            if (window != s->owner && GetWindow(window, GW_OWNER) == s->owner && IsWindowVisible(window)) {
                HWND& slot = IsWindowEnabled(window) ? s->enabled : s->disabled;
                if (slot == nullptr) {
                    slot = window;
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.enabled != nullptr ? search.enabled : search.disabled;
}

// Long enough for any path the file dialogs can return.
constexpr std::size_t kPathBufferSize = 32768;

}  // namespace

Win32UiServices::Win32UiServices(HINSTANCE instance) : instance_(instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32UiServices::MessageWindowProc;
    windowClass.hInstance = instance_;
    windowClass.lpszClassName = kMessageWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when a second instance registers it again
    messageWindow_ = CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     instance_, nullptr);
    SetWindowLongPtrW(messageWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32UiServices::~Win32UiServices() {
    if (messageWindow_ != nullptr) {
        SetWindowLongPtrW(messageWindow_, GWLP_USERDATA, 0);
        DestroyWindow(messageWindow_);
    }
}

UINT Win32UiServices::MessageBoxFlags(MessageIcon icon, MessageButtons buttons) {
    UINT flags = 0;
    switch (icon) {
        case MessageIcon::Warning:
            flags |= MB_ICONWARNING;
            break;
        case MessageIcon::Error:
            flags |= MB_ICONERROR;
            break;
        case MessageIcon::Information:
            flags |= MB_ICONINFORMATION;
            break;
        case MessageIcon::Question:
            flags |= MB_ICONQUESTION;
            break;
    }
    switch (buttons) {
        case MessageButtons::Ok:
            flags |= MB_OK;
            break;
        case MessageButtons::YesNoDefaultNo:
            flags |= MB_YESNO | MB_DEFBUTTON2;
            break;
    }
    return flags;
}

MessageAnswer Win32UiServices::AnswerOf(int result, MessageButtons buttons) {
    switch (result) {
        case IDOK:
            return MessageAnswer::Ok;
        case IDYES:
            return MessageAnswer::Yes;
        case IDNO:
            return MessageAnswer::No;
        case IDCANCEL:
            return MessageAnswer::Cancel;
        default:
            // The box could not be shown: count it as closed, i.e. its default answer.
            return buttons == MessageButtons::YesNoDefaultNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
}

HWND Win32UiServices::MessageBoxOwner(HWND owner) {
    if (owner == nullptr) {
        return nullptr;
    }
    // A box owned by a window that a modal dialog has disabled would come up behind that dialog,
    // and on OK enable its owner beside the dialog that is still open. It goes to the topmost
    // modal dialog instead, followed along the chain of owners.
    HWND top = GetAncestor(owner, GA_ROOT);
    if (top == nullptr || IsWindowEnabled(top)) {
        return owner;
    }
    HWND chosen = owner;
    for (int depth = 0; depth < 32; ++depth) {
        HWND next = OwnedWindow(top);
        if (next == nullptr) {
            break;  // disabled by a transfer, not by a dialog: the box stays with the window
        }
        top = next;
        chosen = next;
        if (IsWindowEnabled(top)) {
            break;
        }
    }
    return chosen;
}

MessageAnswer Win32UiServices::ShowMessageBox(DialogHost* owner, std::u16string_view text,
                                              std::u16string_view caption, MessageIcon icon,
                                              MessageButtons buttons) {
    const int result = MessageBoxW(MessageBoxOwner(Win32DialogHost::WindowOf(owner)), ToWide(text).c_str(),
                                   ToWide(caption).c_str(), MessageBoxFlags(icon, buttons));
    return AnswerOf(result, buttons);
}

int Win32UiServices::RunModalDialog(DialogHost* owner, const DialogTemplate& dialog,
                                    DialogProcedure& procedure) {
    const DialogTemplateBuffer buffer(dialog);
    HWND ownerWindow = Win32DialogHost::WindowOf(owner);
    Win32DialogCreation creation{&dialog, &procedure, this, instance_, ownerWindow == nullptr};
    const INT_PTR result = DialogBoxIndirectParamW(instance_, buffer.Get(), ownerWindow, &Win32DialogProc,
                                                   reinterpret_cast<LPARAM>(&creation));
    if (result == -1) {
        std::cerr << "Dialog " << dialog.resourceId << " could not be created. Error:" << GetLastError()
                  << "\n";
    }
    return static_cast<int>(result);
}

DialogHost* Win32UiServices::CreateChildDialog(DialogHost& parent, int tabControlId,
                                               const DialogTemplate& dialog, DialogProcedure& procedure) {
    HWND tab = GetDlgItem(Win32DialogHost::WindowOf(&parent), tabControlId);
    if (tab == nullptr) {
        return nullptr;
    }
    // Lets the tab key move from the tab control into the page and back.
    SetWindowLongPtrW(tab, GWL_EXSTYLE, GetWindowLongPtrW(tab, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    // A new page gives the focus to its first control. A keyboard user who moves through the tabs
    // with the arrow keys keeps it on the tabs, so that the next arrow key goes to the next tab and
    // not to the page's record list.
    const bool tabsFocused = GetFocus() == tab;
    const DialogTemplateBuffer buffer(dialog);
    Win32DialogCreation creation{&dialog, &procedure, this, instance_, false};
    HWND page = CreateDialogIndirectParamW(instance_, buffer.Get(), tab, &Win32DialogProc,
                                           reinterpret_cast<LPARAM>(&creation));
    if (tabsFocused && page != nullptr && GetFocus() != tab) {
        SetFocus(tab);
    }
    if (page == nullptr) {
        std::cerr << "Page " << dialog.resourceId << " could not be created. Error:" << GetLastError()
                  << "\n";
        return nullptr;
    }
    // The whole display area, below the rows of tabs that the texts of the current language need:
    // the template's size leaves a band of the tab control bare once the tabs take a second row.
    Win32DialogHost::FitPageToTab(page);
    return Win32DialogHost::Of(page);
}

void Win32UiServices::DestroyChildDialog(DialogHost* child) {
    if (HWND window = Win32DialogHost::WindowOf(child)) {
        DestroyWindow(window);
    }
}

std::optional<std::filesystem::path> Win32UiServices::RunFileDialog(DialogHost* owner,
                                                                    const FileDialogOptions& options,
                                                                    bool save) {
    // The filter is pairs of zero-terminated strings, ended by an empty one.
    std::wstring filter = ToWide(options.filterDescription);
    filter.push_back(L'\0');
    filter += ToWide(options.filterPattern);
    filter.push_back(L'\0');
    filter.push_back(L'\0');

    std::vector<wchar_t> name(kPathBufferSize, L'\0');
    const std::wstring initial = options.initialName.wstring();
    if (initial.size() < name.size()) {
        std::copy(initial.begin(), initial.end(), name.begin());
    }
    const std::wstring extension = ToWide(options.defaultExtension);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Win32DialogHost::WindowOf(owner);
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    // The language setting file lives in the current directory: choosing a file elsewhere must not
    // move it.
    dialog.Flags = OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (options.fileMustExist) {
        dialog.Flags |= OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    }
    if (options.promptOverwrite) {
        dialog.Flags |= OFN_OVERWRITEPROMPT;
    }
    const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (chosen == FALSE) {
        return std::nullopt;
    }
    return std::filesystem::path(std::wstring(name.data()));
}

std::optional<std::filesystem::path> Win32UiServices::ChooseOpenFile(DialogHost* owner,
                                                                     const FileDialogOptions& options) {
    return RunFileDialog(owner, options, false);
}

std::optional<std::filesystem::path> Win32UiServices::ChooseSaveFile(DialogHost* owner,
                                                                     const FileDialogOptions& options) {
    return RunFileDialog(owner, options, true);
}

void Win32UiServices::OpenWebAddress(std::u16string_view address) {
    ShellExecuteW(nullptr, L"open", ToWide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void Win32UiServices::PostCloseRequest(DialogHost& window) {
    PostMessageW(Win32DialogHost::WindowOf(&window), WM_CLOSE, 0, 0);
}

void Win32UiServices::PostToUiThread(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        tasks_.push_back(std::move(task));
    }
    PostMessageW(messageWindow_, kRunPostedTasks, 0, 0);
}

void Win32UiServices::PostResultToUiThread(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        results_.push_back(std::move(task));
    }
    PostMessageW(messageWindow_, kRunPostedResults, 0, 0);
}

void Win32UiServices::BeginWaitCursor() {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (waitCursorDepth_++ == 0) {
        cursorBeforeWait_ = previous;
    }
}

void Win32UiServices::EndWaitCursor() {
    if (waitCursorDepth_ == 0) {
        return;
    }
    if (--waitCursorDepth_ == 0) {
        SetCursor(cursorBeforeWait_);
        cursorBeforeWait_ = nullptr;
    }
}

void Win32UiServices::RunBusy(DialogHost* owner, const std::function<void()>& work) {
    // The owner's top-level window is disabled (no input, but it paints) while the work runs on a
    // thread of its own; this loop dispatches messages until the work has ended.
    HWND owned = Win32DialogHost::WindowOf(owner);
    HWND top = owned != nullptr ? GetAncestor(owned, GA_ROOT) : nullptr;
    const bool disabled = top != nullptr && IsWindowEnabled(top);
    if (disabled) {
        EnableWindow(top, FALSE);
    }
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (done == nullptr) {
        work();
    } else {
        std::thread worker([&work, done] {
            work();
            SetEvent(done);
        });
        bool quit = false;
        int quitCode = 0;
        for (;;) {
            const DWORD woke = MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT);
            if (woke == WAIT_OBJECT_0) {
                break;
            }
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    quit = true;
                    quitCode = static_cast<int>(msg.wParam);
                    continue;
                }
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        worker.join();
        CloseHandle(done);
        if (quit) {
            PostQuitMessage(quitCode);  // for the loop that owns it
        }
    }
    if (disabled) {
        EnableWindow(top, TRUE);
        SetForegroundWindow(top);
    }
}

void Win32UiServices::SetMainWindow(HWND window) {
    if (window == nullptr && mainWindow_ != nullptr) {
        mainWindowClosed_ = true;
        std::lock_guard<std::mutex> lock(queueMutex_);
        tasks_.clear();
        results_.clear();
    } else if (window != nullptr) {
        mainWindowClosed_ = false;
    }
    mainWindow_ = window;
}

LRESULT CALLBACK Win32UiServices::MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunPostedTasks || message == kRunPostedResults) {
        if (auto* services = reinterpret_cast<Win32UiServices*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            if (message == kRunPostedTasks) {
                services->RunPostedTasks();
            } else {
                services->RunPostedResults();
            }
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Win32UiServices::RunPostedTasks() {
    // A task that shows a message box runs a message loop of its own, which may deliver the next
    // request: that one waits until the current task is done, so tasks run one after another in the
    // order they were posted.
    if (runningTasks_) {
        return;
    }
    runningTasks_ = true;
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            if (tasks_.empty() || mainWindowClosed_) {
                tasks_.clear();
                break;
            }
            next = std::move(tasks_.front());
            tasks_.pop_front();
        }
        next();
    }
    runningTasks_ = false;
}

void Win32UiServices::RunPostedResults() {
    // One result per message, taken in order; a result whose window opens a message box lets the
    // next one run from that box's message loop.
    std::function<void()> next;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (results_.empty() || mainWindowClosed_) {
            results_.clear();
            return;
        }
        next = std::move(results_.front());
        results_.pop_front();
    }
    next();
}

}  // namespace korvan
