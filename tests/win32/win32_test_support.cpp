/*
 * Implements the test helpers: bounded message pumps, a dialog procedure that logs each callback
 * into `events`, windows built from templates, a search of this process's top-level windows, and
 * input posted straight to controls. Posted input does nothing until a message loop runs, so
 * callers post and then pump with PumpUntil, PumpDialogUntil or a loop of their own.
 * ChooseWithMouse joins the two halves: it posts a click, pumps until the list drops, posts a
 * click on the item, then pumps until the selection lands. EveryControlTemplate hands out one
 * fixed dialog built from the header's ids.
 */
#include "win32_test_support.h"

#include <array>
#include <cstring>

#include "platform/win32/dialog_template_builder.h"

namespace korvan::test {

// `done` is asked before any wait, so a condition that already holds returns at once. Once the
// deadline passes it is asked one last time, so a result reached in the final pump still counts.
// MsgWaitForMultipleObjects with no handles sleeps until input arrives or 10 ms pass, so the loop
// never spins; with the default limit the deadline is now plus 10000 ms.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    while (!done()) {
        if (GetTickCount64() >= deadline) {
            return done();
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        PumpPending();
    }
    return true;
}

// There is no IsDialogMessageW here, so Tab, Enter and Esc reach the focused control rather than
// becoming dialog navigation. A null window filter takes messages for every window of the thread.
void PumpPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// `host` is set before `onInit` runs, and OnTimer and OnDestroy dereference it, so those callbacks
// rely on OnInit having come first.
bool RecordingProcedure::OnInit(DialogHost& dialogHost) {
    host = &dialogHost;
    events.push_back({Event::kInit});
    if (onInit) {
        onInit(dialogHost);
    }
    return true;
}

bool RecordingProcedure::OnCommand(int controlId, int notifyCode) {
    events.push_back({Event::kCommand, controlId, notifyCode});
    return true;
}

bool RecordingProcedure::OnNotify(int controlId, int notifyCode) {
    events.push_back({Event::kNotify, controlId, notifyCode});
    return true;
}

void RecordingProcedure::OnTimer(int timerId) {
    events.push_back({Event::kTimer, timerId});
    if (onTimer) {
        onTimer(*host, timerId);
    }
}

// The event is recorded either way; the return is whatever the test put in `handleClose`, false
// unless changed.
bool RecordingProcedure::OnClose() {
    events.push_back({Event::kClose});
    return handleClose;
}

bool RecordingProcedure::OnDeviceChange() {
    events.push_back({Event::kDeviceChange});
    return true;
}

void RecordingProcedure::OnDestroy() {
    events.push_back({Event::kDestroy});
    if (onDestroy) {
        onDestroy(*host);
    }
}

// A filtered copy that keeps the arrival order, so a test can compare it with an expected
// sequence.
std::vector<Event> RecordingProcedure::Commands() const {
    std::vector<Event> commands;
    for (const Event& e : events) {
        if (e.kind == Event::kCommand) {
            commands.push_back(e);
        }
    }
    return commands;
}

int RecordingProcedure::Count(Event::Kind kind) const {
    int count = 0;
    for (const Event& e : events) {
        count += e.kind == kind ? 1 : 0;
    }
    return count;
}

// If creation fails, `window_` stays nullptr and the destructor does nothing.
TestWindow::TestWindow(Win32UiServices& services, const DialogTemplate& dialog, DialogProcedure& procedure) {
    const DialogTemplateBuffer buffer(dialog);
    Win32DialogCreation creation{&dialog, &procedure, &services, Instance(), false};
    window_ = CreateDialogIndirectParamW(Instance(), buffer.Get(), nullptr, &Win32DialogProc,
                                         reinterpret_cast<LPARAM>(&creation));
}

TestWindow::~TestWindow() {
    if (window_ != nullptr && IsWindow(window_)) {
        DestroyWindow(window_);
    }
}

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

// EnumWindows only takes a plain function, so the capture-free lambda gets the matcher and the
// result through `search`, passed as the LPARAM. Returning FALSE stops at the first match. The
// search runs on the watcher's thread, so it filters by process rather than by thread.
HWND WindowWatcher::Find(const std::function<bool(HWND)>& match) {
    struct Search {
        const std::function<bool(HWND)>* match;
        HWND found;
    } search{&match, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* s = reinterpret_cast<Search*>(parameter);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() && IsWindowVisible(window) && (*s->match)(window)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Text longer than 511 characters is cut off. SMTO_ABORTIFHUNG with a 5 s timeout keeps a busy
// owner thread from blocking the caller; because the buffer starts zeroed, a failed call gives
// empty text.
std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    return text;
}

// Class names are cut at 63 characters.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// `at` is in the control's client coordinates; the move comes before the press, as real input
// would bring the pointer over the point first.
void PostClick(HWND control, POINT at) {
    const LPARAM where = MAKELPARAM(at.x, at.y);
    PostMessageW(control, WM_MOUSEMOVE, 0, where);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(control, WM_LBUTTONUP, 0, where);
}

void PostKey(HWND control, wchar_t character) {
    // The character as the message loop's translation of the key makes it; the key messages
    // themselves would be translated a second time by the loop that takes them.
    PostMessageW(control, WM_CHAR, static_cast<WPARAM>(character), 1);
}

// Bits 0 to 15 carry a repeat count of 1 and bits 16 to 23 the scan code. KF_ALTDOWN shifted by 16
// lands on bit 29, and the release adds bits 30 and 31. So VK_MENU goes as WM_SYSKEYDOWN with bit
// 29 set, while F10 is a system key without it. The keyboard state is left untouched.
void PostKeyPress(HWND control, UINT virtualKey) {
    const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    const bool system = virtualKey == VK_F10 || virtualKey == VK_MENU;
    // The Alt key carries its own "Alt down" context flag.
    const LPARAM context = virtualKey == VK_MENU ? static_cast<LPARAM>(KF_ALTDOWN) << 16 : 0;
    const LPARAM down = 1 | static_cast<LPARAM>(scan << 16) | context;
    const LPARAM up = down | static_cast<LPARAM>(0xC0000000u);
    PostMessageW(control, system ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, down);
    PostMessageW(control, system ? WM_SYSKEYUP : WM_KEYUP, virtualKey, up);
}

// Returns false, with nothing posted, when another window holds the clipboard. The size counts the
// terminator: "ab" needs 3 × 2 = 6 bytes. Once SetClipboardData succeeds the clipboard owns the
// memory, so it is freed only when placing failed.
bool PostPaste(HWND edit, const std::wstring& text) {
    if (!OpenClipboard(edit)) {
        return false;
    }
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool placed = false;
    if (memory != nullptr) {
        if (void* data = GlobalLock(memory)) {
            memcpy(data, text.c_str(), bytes);
            GlobalUnlock(memory);
            placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        if (!placed) {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
    if (placed) {
        PostMessageW(edit, WM_CHAR, 0x16, 1);  // Ctrl+V
    }
    return placed;
}

bool ChooseWithMouse(HWND comboBox, int index) {
    RECT box{};
    GetClientRect(comboBox, &box);
    PostClick(comboBox, POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    // The list drops only once the posted click has been handled, so its window is looked up after
    // this wait.
    if (!PumpUntil([&] { return SendMessageW(comboBox, CB_GETDROPPEDSTATE, 0, 0) != FALSE; })) {
        return false;
    }
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(comboBox, &info) || info.hwndList == nullptr) {
        return false;
    }
    SendMessageW(info.hwndList, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);  // scrolls, selects nothing
    RECT item{};
    // An index past the end gives LB_ERR, and the function fails without a second click.
    if (SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) ==
        LB_ERR) {
        return false;
    }
    PostClick(info.hwndList, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    // Success needs the list closed and the selection equal to `index`, so a click that closes the
    // list without choosing fails once the limit passes.
    return PumpUntil([&] {
        return SendMessageW(comboBox, CB_GETDROPPEDSTATE, 0, 0) == FALSE &&
               SendMessageW(comboBox, CB_GETCURSEL, 0, 0) == index;
    });
}

// Same bounded wait as PumpUntil. Each message first goes through IsDialogMessageW, so keys become
// dialog navigation. Once `dialog` is destroyed, messages fall back to plain dispatch so the queue
// still drains.
bool PumpDialogUntil(HWND dialog, const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    while (!done()) {
        if (GetTickCount64() >= deadline) {
            return done();
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsWindow(dialog) || !IsDialogMessageW(dialog, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }
    return true;
}

namespace {

using C = ControlClass;

// Nineteen entries, one for each id of the EveryControl enum. kDigitsDisabled starts disabled and
// kHiddenEdit starts hidden, for tests of those states.
constexpr std::array<ControlTemplate, 19> kEveryControl = {{
    {kLabel, C::Static, u"Label", {4, 4, 60, 10}, kAlignRight},
    {kFlag, C::StaticBitmap, u"", {70, 4, 20, 12}, kStyleNone, 148},
    {kGroup, C::GroupBox, u"Group", {4, 20, 120, 60}},
    {kPush, C::PushButton, u"Push", {130, 20, 50, 14}, kTabStop},
    {kCheck, C::CheckBox, u"Check", {10, 30, 60, 10}, kTabStop | kTextLeft},
    {kRadioA1, C::RadioButton, u"A1", {10, 42, 40, 10}, kGroupStart | kTabStop},
    {kRadioA2, C::RadioButton, u"A2", {10, 54, 40, 10}},
    {kRadioB1, C::RadioButton, u"B1", {60, 42, 40, 10}, kGroupStart | kTabStop},
    {kEdit, C::Edit, u"", {130, 40, 80, 12}, kAutoScroll | kTabStop | kGroupStart},
    {kDigitsDisabled, C::Edit, u"", {130, 56, 80, 12}, kDigitsOnly | kInitiallyDisabled},
    {kHiddenEdit, C::Edit, u"", {130, 72, 80, 12}, kInitiallyHidden},
    {kCombo, C::ComboDropDownList, u"", {4, 90, 80, 60}, kTabStop},
    {kList, C::ListBox, u"", {90, 90, 80, 40}, kTabStop},
    {kTabs, C::Tab, u"", {180, 90, 100, 40}},
    {kTime, C::TimePicker, u"", {4, 140, 60, 14}, kTabStop},
    {kBuddy, C::Edit, u"", {70, 140, 40, 12}, kDigitsOnly},
    {kSpin, C::UpDown, u"", {110, 140, 10, 12}},
    {kProgress, C::Progress, u"", {130, 140, 100, 10}, kSmooth},
    {kUpper, C::Edit, u"", {216, 40, 60, 12}, kUpperCase | kAutoScroll},
}};

constexpr DialogTemplate kEveryControlDialog{900,
                                             u"Every control",
                                             {0, 0, 300, 170},
                                             u"Ms Shell Dlg",
                                             8,
                                             kDialogCaption | kDialogSysMenu | kDialogVisible,
                                             kEveryControl};

}  // namespace

// Returns a namespace-scope constexpr object, so the reference stays valid for the whole run.
const DialogTemplate& EveryControlTemplate() {
    return kEveryControlDialog;
}

}  // namespace korvan::test
