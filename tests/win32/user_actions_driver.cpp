// The table of user actions on the Win32 host under wine: mouse and key messages posted to the real
// controls, whose own window procedures turn them into notifications, and a message loop that does
// what a dialog's loop does (IsDialogMessage: Tab, Enter, Esc).

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>

#include "hosts/user_actions.h"
#include "platform/win32/dialog_template_builder.h"
#include "platform/win32/win32_dialog_host.h"
#include "platform/win32/win32_ui_services.h"
#include "win32_test_support.h"

namespace korvan::user_actions {
namespace {

POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class Win32Driver final : public UserActionDriver {
  public:
    ~Win32Driver() override { Close(); }

    UiServices& Services() override { return services_; }

    DialogHost& Open(const DialogTemplate& dialog, DialogProcedure& procedure) override {
        const DialogTemplateBuffer buffer(dialog);
        Win32DialogCreation creation{&dialog, &procedure, &services_, test::Instance(), false};
        window_ = CreateDialogIndirectParamW(test::Instance(), buffer.Get(), nullptr, &Win32DialogProc,
                                             reinterpret_cast<LPARAM>(&creation));
        EXPECT_NE(window_, nullptr) << "the dialog was not created";
        ShowWindow(window_, SW_SHOW);
        SetForegroundWindow(window_);
        Settle();
        EXPECT_NE(GetActiveWindow(), nullptr) << "the dialog is not active";
        return *Win32DialogHost::Of(window_);
    }
    void Close() override {
        if (window_ != nullptr && IsWindow(window_)) {
            DestroyWindow(window_);
            Settle();
        }
        window_ = nullptr;
    }

    // ---- Mouse

    void ClickListItem(int listId, int index) override {
        HWND list = Item(listId);
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);  // scrolls, selects nothing
        RECT item{};
        ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)),
                  LB_ERR);
        Click(list, Centre(item));
    }
    void ClickButton(int id) override {
        RECT r{};
        GetClientRect(Item(id), &r);
        Click(Item(id), Centre(r));
    }
    void ChooseWithMouse(int comboId, int index) override {
        EXPECT_TRUE(test::ChooseWithMouse(Item(comboId), index)) << "the mouse did not choose item " << index;
        Settle();
    }
    void ClickTab(int tabId, int index) override {
        RECT r{};
        ASSERT_TRUE(TabCtrl_GetItemRect(Item(tabId), index, &r));
        Click(Item(tabId), Centre(r));
    }
    void ClickUpDownArrow(int upDownId, bool up) override {
        // A vertical up-down: the upper half is the up arrow.
        RECT r{};
        GetClientRect(Item(upDownId), &r);
        const LONG middle = (r.top + r.bottom) / 2;
        Click(Item(upDownId), POINT{(r.left + r.right) / 2, up ? (r.top + middle) / 2 : (middle + r.bottom) / 2});
    }

    // ---- Keyboard and clipboard

    void PressKey(UserKey key, char16_t letter) override {
        HWND focus = GetFocus();
        ASSERT_NE(focus, nullptr) << "nothing has the focus";
        switch (key) {
            case UserKey::Down:
                return Press(focus, VK_DOWN);
            case UserKey::Up:
                return Press(focus, VK_UP);
            case UserKey::Home:
                return Press(focus, VK_HOME);
            case UserKey::End:
                return Press(focus, VK_END);
            case UserKey::ShiftLeft:
                return Press(focus, VK_LEFT, {VK_SHIFT});
            case UserKey::Space:
                return Press(focus, VK_SPACE);
            case UserKey::Enter:
                return Press(focus, VK_RETURN);
            case UserKey::Escape:
                return Press(focus, VK_ESCAPE);
            case UserKey::Tab:
                return Press(focus, VK_TAB);
            case UserKey::ShiftTab:
                return Press(focus, VK_TAB, {VK_SHIFT});
            case UserKey::CtrlTab:
                return Press(focus, VK_TAB, {VK_CONTROL});
            case UserKey::CtrlShiftTab:
                return Press(focus, VK_TAB, {VK_CONTROL, VK_SHIFT});
            case UserKey::CtrlPageDown:
                return Press(focus, VK_NEXT, {VK_CONTROL});
            case UserKey::CtrlPageUp:
                return Press(focus, VK_PRIOR, {VK_CONTROL});
            case UserKey::AltDown:
                return Press(focus, VK_DOWN, {VK_MENU});
            case UserKey::Letter:
                test::PostKey(focus, static_cast<wchar_t>(letter));
                return Settle();
        }
    }
    void Type(std::u16string_view text) override {
        HWND focus = GetFocus();
        ASSERT_NE(focus, nullptr) << "nothing has the focus";
        for (char16_t c : text) {
            test::PostKey(focus, static_cast<wchar_t>(c));
        }
        Settle();
    }
    void Paste(std::u16string_view text) override {
        HWND focus = GetFocus();
        ASSERT_NE(focus, nullptr) << "nothing has the focus";
        ASSERT_TRUE(test::PostPaste(focus, std::wstring(text.begin(), text.end()))) << "the clipboard is not free";
        Settle();
    }

    // The control of the dialog or of its page (a dialog of its own) that has the focus.
    int FocusedControl() override {
        for (HWND w = GetFocus(); w != nullptr && w != window_; w = GetParent(w)) {
            HWND parent = GetParent(w);
            if (parent == window_ || (parent != nullptr && IsChild(window_, parent) && Win32DialogHost::Of(parent))) {
                return GetDlgCtrlID(w);
            }
        }
        return 0;
    }

  private:
    HWND Item(int id) const {
        HWND item = GetDlgItem(window_, id);
        EXPECT_NE(item, nullptr) << "no control " << id;
        return item;
    }

    // A click as the system delivers it: to the window under the point, and never to a disabled one
    // (the click then reaches the dialog, under the control).
    void Click(HWND control, POINT at) {
        HWND target = control;
        if (!IsWindowEnabled(control)) {
            MapWindowPoints(control, window_, &at, 1);
            target = ChildWindowFromPointEx(window_, at, CWP_SKIPDISABLED | CWP_SKIPINVISIBLE);
        }
        if (target != nullptr) {
            test::PostClick(target, at);
        }
        Settle();
    }

    // A key pressed and released on the focused control, with modifiers held if any are given: they
    // are held in the keyboard state the control and the dialog manager read, Alt in the message as
    // the system sets it.
    void Press(HWND focus, UINT virtualKey, std::initializer_list<UINT> modifiers = {}) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        bool alt = false;
        if (modifiers.size() != 0) {
            BYTE held[256];
            std::copy(std::begin(keys), std::end(keys), std::begin(held));
            for (UINT modifier : modifiers) {
                held[modifier] = 0x80;
                alt = alt || modifier == VK_MENU;
            }
            SetKeyboardState(held);
        }
        const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
        const LPARAM down = 1 | static_cast<LPARAM>(scan << 16) | (alt ? static_cast<LPARAM>(KF_ALTDOWN) << 16 : 0);
        const LPARAM up = down | static_cast<LPARAM>(0xC0000000u);
        PostMessageW(focus, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, down);
        PostMessageW(focus, alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, up);
        Settle();
        if (modifiers.size() != 0) {
            SetKeyboardState(keys);
        }
    }

    // Runs the dialog's message loop until nothing more is queued for a moment, so that every
    // notice the input causes has been handled when the driver returns.
    void Settle() {
        int quiet = 0;
        const ULONGLONG deadline = GetTickCount64() + 3000;
        while (quiet < 3 && GetTickCount64() < deadline) {
            MSG message;
            bool any = false;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                any = true;

                if (window_ == nullptr || !IsWindow(window_) || !IsDialogMessageW(window_, &message)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            }
            if (any) {
                quiet = 0;
            } else {
                ++quiet;
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            }
        }
    }

    Win32UiServices services_{test::Instance()};
    HWND window_ = nullptr;
};

class Win32UserActions : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Win32UserActions, InputPostedToTheRealControlsDeliversWhatTheTableSays) {
    Win32Driver driver;
    RunUserActionRow(UserActionRows()[GetParam()], driver);
}

INSTANTIATE_TEST_SUITE_P(Table, Win32UserActions, ::testing::Range<std::size_t>(0, UserActionRows().size()),
                         RowTestName());

}  // namespace
}  // namespace korvan::user_actions
