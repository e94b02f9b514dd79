#include "platform/win32/win32_ui_services.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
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

// ---- The keyboard in a window with pages
//
// A page is a child of its tab control, which carries WS_EX_CONTROLPARENT so that the dialog manager
// steps into the page; but then it never stops on the tab strip itself, and it knows no key that
// changes the tab. A message filter sees each key before the dialog manager does, in any dialog
// loop of this thread, and for a window with pages moves through its tab stops itself (the tab strip
// right before the controls of its page) and takes Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down and
// Ctrl+Page Up as the tab strip's.

bool Usable(HWND window) {
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    return (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0;
}

// The tab control of `root` that holds pages, or nullptr.
HWND TabControlWithPages(HWND root) {
    for (HWND child = GetWindow(root, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        if (lstrcmpiW(name, WC_TABCONTROLW) == 0 && Usable(child) &&
            (GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0) {
            return child;
        }
    }
    return nullptr;
}

// The tab stops under `parent` in the dialog manager's order, with the tab strip itself a stop.
void CollectTabStops(HWND parent, HWND tabs, std::vector<HWND>& stops) {
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!Usable(child)) {
            continue;
        }
        const bool stop = (GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) != 0;
        if (child == tabs || (GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) == 0) {
            if (stop) {
                stops.push_back(child);
            }
        }
        if ((GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0) {
            CollectTabStops(child, tabs, stops);
        }
    }
}

void MoveThroughTabStops(HWND root, HWND tabs, HWND focus, bool forward) {
    std::vector<HWND> stops;
    CollectTabStops(root, tabs, stops);
    if (stops.empty()) {
        return;
    }
    // The stop that holds the focus (an edit inside a control counts as that control).
    auto at = stops.end();
    for (HWND w = focus; w != nullptr && w != root && at == stops.end(); w = GetParent(w)) {
        at = std::find(stops.begin(), stops.end(), w);
    }
    const std::size_t count = stops.size();
    std::size_t next = forward ? 0 : count - 1;
    if (at != stops.end()) {
        const auto index = static_cast<std::size_t>(at - stops.begin());
        next = forward ? (index + 1) % count : (index + count - 1) % count;
    }
    // As the dialog manager's own Tab: an edit gets its whole text selected.
    SendMessageW(root, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(stops[next]), TRUE);
}

// The next or previous tab, round the ends, told to the window as a click on the tab is.
void StepTab(HWND tabs, bool forward) {
    const int count = TabCtrl_GetItemCount(tabs);
    if (count < 2) {
        return;
    }
    const int next = (TabCtrl_GetCurSel(tabs) + (forward ? 1 : count - 1)) % count;
    HWND parent = GetParent(tabs);
    NMHDR header{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGING)};
    if (SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) != 0) {
        return;  // the window keeps the tab it has
    }
    TabCtrl_SetCurSel(tabs, next);
    header.code = static_cast<UINT>(TCN_SELCHANGE);
    SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

bool HandlePageKeys(const MSG& message) {
    if (message.message != WM_KEYDOWN ||
        (message.wParam != VK_TAB && message.wParam != VK_NEXT && message.wParam != VK_PRIOR)) {
        return false;
    }
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    HWND tabs = root != nullptr ? TabControlWithPages(root) : nullptr;
    if (tabs == nullptr || (GetKeyState(VK_MENU) & 0x8000) != 0) {
        return false;
    }
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (control) {
        StepTab(tabs, message.wParam == VK_NEXT || (message.wParam == VK_TAB && !shift));
        return true;
    }
    if (message.wParam != VK_TAB) {
        return false;
    }
    // A control that takes Tab itself keeps it.
    const LRESULT code =
        SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&message));
    if ((code & (DLGC_WANTTAB | DLGC_WANTMESSAGE)) != 0) {
        return false;
    }
    MoveThroughTabStops(root, tabs, GetFocus(), !shift);
    return true;
}

LRESULT CALLBACK PageKeysHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_DIALOGBOX && HandlePageKeys(*reinterpret_cast<const MSG*>(lParam))) {
        return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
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
    pageKeysHook_ = SetWindowsHookExW(WH_MSGFILTER, &PageKeysHook, nullptr, GetCurrentThreadId());
}

Win32UiServices::~Win32UiServices() {
    if (pageKeysHook_ != nullptr) {
        UnhookWindowsHookEx(pageKeysHook_);
    }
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
    // Lets the dialog manager reach into the page; the tab strip and the page take turns with Tab
    // through the message filter above.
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
