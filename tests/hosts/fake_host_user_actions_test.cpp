// The table of user actions on the fake host, whose scripted user stands in for the mouse and the
// keyboard.

#include <gtest/gtest.h>

#include "fake_host.h"
#include "user_actions.h"

namespace korvan::user_actions {
namespace {

// Maps each UserKey to the fake key of the same name; the return after the switch is reached only
// for a value outside the enumerators.
FakeKey ToFakeKey(UserKey key) {
    switch (key) {
        case UserKey::Down:
            return FakeKey::Down;
        case UserKey::Up:
            return FakeKey::Up;
        case UserKey::Home:
            return FakeKey::Home;
        case UserKey::End:
            return FakeKey::End;
        case UserKey::ShiftLeft:
            return FakeKey::ShiftLeft;
        case UserKey::Space:
            return FakeKey::Space;
        case UserKey::Enter:
            return FakeKey::Enter;
        case UserKey::Escape:
            return FakeKey::Escape;
        case UserKey::Tab:
            return FakeKey::Tab;
        case UserKey::ShiftTab:
            return FakeKey::ShiftTab;
        case UserKey::CtrlTab:
            return FakeKey::CtrlTab;
        case UserKey::CtrlShiftTab:
            return FakeKey::CtrlShiftTab;
        case UserKey::CtrlPageDown:
            return FakeKey::CtrlPageDown;
        case UserKey::CtrlPageUp:
            return FakeKey::CtrlPageUp;
        case UserKey::AltDown:
            return FakeKey::AltDown;
        case UserKey::Letter:
            return FakeKey::Letter;
    }
    return FakeKey::Letter;
}

// Drives the fake host by direct calls on the FakeDialog of the opened dialog rather than by
// events. dialog_ is set by Open and used by every action, so Open must come before any of them.
class FakeHostDriver final : public UserActionDriver {
  public:
    UiServices& Services() override { return fake_; }
    DialogHost& Open(const DialogTemplate& dialog, DialogProcedure& procedure) override {
        dialog_ = &fake_.OpenWindow(dialog, procedure);
        return *dialog_;
    }
    void Close() override { fake_.DestroyWindow(*dialog_); }

    // Selecting through the fake dialog is the mouse click of the table; the same call serves list
    // boxes and drop-downs.
    void ClickListItem(int listId, int index) override { dialog_->Select(listId, index); }
    void ClickButton(int id) override {
        // A click on a disabled control reaches nobody (the scripted user's Click would fail the test).
        if (dialog_->IsEnabled(id)) {
            dialog_->Click(id);
        }
    }
    void ChooseWithMouse(int comboId, int index) override { dialog_->Select(comboId, index); }
    void ClickTab(int tabId, int index) override { dialog_->SelectTab(tabId, index); }
    // The direction becomes a step of +1 or -1 on the up-down.
    void ClickUpDownArrow(int upDownId, bool up) override { dialog_->StepUpDown(upDownId, up ? 1 : -1); }
    void PressKey(UserKey key, char16_t letter) override {
        dialog_->PressKey(ToFakeKey(key), letter);
    }
    // Typing goes to whichever window holds the focus, which may be the page inside the tab
    // control rather than dialog_ itself, and into its focused control.
    void Type(std::u16string_view text) override {
        FakeDialog& window = dialog_->FocusWindow();
        window.Type(window.FocusedControl(), text);
    }
    // Like Type, pasting goes to the focused control of the window holding the focus.
    void Paste(std::u16string_view text) override {
        FakeDialog& window = dialog_->FocusWindow();
        window.Paste(window.FocusedControl(), text);
    }
    // Reports the focused control of the focused window, so a page control such as the page's edit
    // is reported by its own id.
    int FocusedControl() override { return dialog_->FocusWindow().FocusedControl(); }

  private:
    FakeHost fake_;
    FakeDialog* dialog_ = nullptr;
};

// The parameter is an index into UserActionRows.
class FakeHostUserActions : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FakeHostUserActions, DeliversWhatRealHostsDeliver) {
    FakeHostDriver driver;
    // Each test gets a fresh driver and fake host, so no row sees state left by another.
    RunUserActionRow(UserActionRows()[GetParam()], driver);
}

// One test per row, named from the row's text by RowTestName.
INSTANTIATE_TEST_SUITE_P(Table, FakeHostUserActions, ::testing::Range<std::size_t>(0, UserActionRows().size()),
                         RowTestName());

}  // namespace
}  // namespace korvan::user_actions
