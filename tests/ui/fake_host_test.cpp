// The fake host keeps what every host keeps: code changes send nothing, user actions send what
// Win32 sends, radio groups, refused keys, timers on a virtual clock.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "fake_host.h"

namespace korvan {
namespace {

using C = ControlClass;

// Ids 11 and 12 form one radio group because 12 has no kGroupStart of its own; 13 starts a new
// group. Control 18 starts disabled, so no user can click it.
constexpr std::array<ControlTemplate, 10> kControls = {{
    {10, C::CheckBox, u"box", {0, 0, 40, 10}},
    {11, C::RadioButton, u"a", {0, 12, 40, 10}, kGroupStart},
    {12, C::RadioButton, u"b", {0, 24, 40, 10}},
    {13, C::RadioButton, u"c", {0, 36, 40, 10}, kGroupStart},
    {14, C::Edit, u"", {50, 0, 40, 12}, kDigitsOnly},
    {15, C::Edit, u"", {50, 14, 40, 12}, kUpperCase},
    {16, C::ComboDropDownList, u"", {50, 28, 40, 40}},
    {17, C::ListBox, u"", {100, 0, 40, 40}},
    {18, C::PushButton, u"go", {100, 50, 40, 14}, kInitiallyDisabled},
    {19, C::TimePicker, u"", {150, 0, 40, 12}},
}};
// Resource id 900 is the id that OnModalDialog(900) matches in the modal test.
constexpr DialogTemplate kDialog{900, u"Test",        {0, 0, 200, 100}, u"Ms Shell Dlg",
                                 8,   kDialogVisible, kControls};

// Records every command and timer the host delivers, in order. OnInit returns true, so the host
// gives the focus to the first tab stop.
struct Recorder : DialogProcedure {
    struct Event {
        int id;
        int code;
        // The defaulted equality lets whole command lists be compared with EXPECT_EQ.
        friend bool operator==(const Event&, const Event&) = default;
    };
    std::vector<Event> commands;
    std::vector<int> timers;
    bool OnInit(DialogHost&) override { return true; }
    bool OnCommand(int id, int code) override {
        commands.push_back({id, code});
        return true;
    }
    void OnTimer(int id) override { timers.push_back(id); }
};

// The members must stay in this order: fake and procedure already exist when the initializer of
// dialog opens the window and runs OnInit.
class FakeHostTest : public ::testing::Test {
  protected:
    // Destroying the window here runs OnDestroy while procedure still lives; the FakeHost
    // destructor would free the window without calling its procedure.
    ~FakeHostTest() override { fake.DestroyWindow(dialog); }
    FakeHost fake;
    Recorder procedure;
    FakeDialog& dialog = fake.OpenWindow(kDialog, procedure);
};

TEST_F(FakeHostTest, ChangesFromCodeSendNothing) {
    dialog.SetCheck(10, true);
    dialog.SetItemText(14, u"123");
    dialog.AddItem(16, u"one");
    dialog.SetSelection(16, 0);
    dialog.Enable(10, false);
    EXPECT_TRUE(procedure.commands.empty());
    EXPECT_TRUE(dialog.IsChecked(10));
    EXPECT_EQ(dialog.ItemText(14), u"123");
}

TEST_F(FakeHostTest, UserActionsSendTheWin32Notifications) {
    dialog.AddItem(16, u"one");
    dialog.AddItem(16, u"two");
    dialog.AddItem(17, u"first");
    dialog.Click(10);
    dialog.Select(16, 1);
    dialog.Select(17, 0);
    dialog.Type(15, u"ab");
    // The Click toggles the unchecked box on. Typing "ab" gives one EN_UPDATE for each accepted
    // character, so it adds two events.
    EXPECT_EQ(
        procedure.commands,
        (std::vector<Recorder::Event>{
            {10, kBnClicked}, {16, kCbnSelChange}, {17, kLbnSelChange}, {15, kEnUpdate}, {15, kEnUpdate}}));
    EXPECT_TRUE(dialog.IsChecked(10));
    EXPECT_EQ(dialog.Selection(16), 1);
    EXPECT_EQ(dialog.ItemText(15), u"AB");  // upper-case edit
}

// As on the real hosts, the procedure handles a selection notice with the new selection in place.
TEST(FakeHostSelection, ANoticeIsHandledWithTheNewSelectionInPlace) {
    struct Reader : Recorder {
        DialogHost* host = nullptr;
        std::vector<int> seen;
        bool OnInit(DialogHost& h) override {
            host = &h;
            return true;
        }
        bool OnCommand(int id, int code) override {
            // The selection is read while the notice is handled. For each list, Select(2) then
            // Select(1) shows 2 and then 1, which gives {2, 1, 2, 1} across both lists.
            seen.push_back(host->Selection(id));
            return Recorder::OnCommand(id, code);
        }
    } reader;
    FakeHost fake;
    FakeDialog& dialog = fake.OpenWindow(kDialog, reader);
    for (const int list : {16, 17}) {
        for (const char16_t* text : {u"zero", u"one", u"two"}) {
            dialog.AddItem(list, text);
        }
        dialog.SetSelection(list, 0);
        dialog.Select(list, 2);
        dialog.Select(list, 1);
    }
    EXPECT_EQ(reader.seen, (std::vector<int>{2, 1, 2, 1}));
    EXPECT_EQ(reader.commands,
              (std::vector<Recorder::Event>{
                  {16, kCbnSelChange}, {16, kCbnSelChange}, {17, kLbnSelChange}, {17, kLbnSelChange}}));
    // Closes the window before it goes out of scope, so its procedure still gets OnDestroy.
    fake.DestroyWindow(dialog);
}

// Click(13) checks 13. Click(11) checks 11. Click(12) checks 12 and clears 11, which shares its
// group, while 13 stays checked in its own group.
TEST_F(FakeHostTest, RadioButtonsExcludeEachOtherWithinTheirGroup) {
    dialog.Click(13);
    dialog.Click(11);
    dialog.Click(12);
    EXPECT_FALSE(dialog.IsChecked(11));
    EXPECT_TRUE(dialog.IsChecked(12));
    EXPECT_TRUE(dialog.IsChecked(13));  // a group of its own
}

// In "1a2" the 'a' is refused without a notice, so only two EN_UPDATEs arrive. Then typing "9"
// with the caret at 1 inserts it between the digits.
TEST_F(FakeHostTest, DigitsOnlyEditRefusesOtherKeysWithoutNotification) {
    dialog.Type(14, u"1a2");
    EXPECT_EQ(dialog.ItemText(14), u"12");
    EXPECT_EQ(procedure.commands.size(), 2u);
    dialog.PlaceCaret(14, 1);
    dialog.Type(14, u"9");
    EXPECT_EQ(dialog.ItemText(14), u"192");
}

TEST_F(FakeHostTest, UpperCaseEditShowsCapitalsHoweverTheTextArrives) {
    dialog.SetItemText(15, u"ab1");
    EXPECT_EQ(dialog.ItemText(15), u"AB1");
    dialog.SetItemText8(15, "x\xe9\xf7");
    EXPECT_EQ(dialog.ItemText(15), u"X\u00c9\u00f7");  // Latin-1 letters too; the division sign stays
    dialog.ReplaceText(15, u"cd");
    dialog.Paste(15, u"ef");
    EXPECT_EQ(dialog.ItemText(15), u"CDEF");
    dialog.SetItemText(14, u"ab");  // other edits keep the case
    EXPECT_EQ(dialog.ItemText(14), u"ab");
}

// The range runs from 0:00:01 to 1:00:00. So 1:00:00 is taken, and its seconds field and
// milliseconds change, while 1:00:01 and 0:00:00 each fall outside and fail. The date fields stay
// as they were, and the picker sends no command.
TEST_F(FakeHostTest, TimePickerTakesOnlyTimesInItsRangeAndKeepsItsDate) {
    dialog.SetTime(19, TimeField{2024, 5, 2, 14, 0, 0, 1, 0});
    dialog.SetTimeRange(19, TimeField{2024, 5, 2, 14, 0, 0, 1, 0}, TimeField{2024, 5, 2, 14, 1, 0, 0, 0});
    dialog.ChooseTime(19, 1, 0, 0);
    EXPECT_EQ(dialog.Time(19), (TimeField{2024, 5, 2, 14, 1, 0, 0, 0}));
    EXPECT_NONFATAL_FAILURE(dialog.ChooseTime(19, 1, 0, 1), "does not take");
    EXPECT_NONFATAL_FAILURE(dialog.ChooseTime(19, 0, 0, 0), "does not take");
    EXPECT_EQ(dialog.Time(19).hour, 1);
    EXPECT_TRUE(procedure.commands.empty());
}

// Control 14 is disabled by code and 18 by its template; both refuse the user.
TEST_F(FakeHostTest, DisabledControlsKeepTheirValuesButRefuseTheUser) {
    dialog.SetItemText(14, u"55");
    dialog.Enable(14, false);
    EXPECT_EQ(dialog.ItemText(14), u"55");
    EXPECT_NONFATAL_FAILURE(dialog.Click(18), "disabled");
    EXPECT_NONFATAL_FAILURE(dialog.Type(14, u"1"), "disabled");
    EXPECT_TRUE(procedure.commands.empty());
}

// Timer 1 falls due at 100, 200 and 300, and timer 2 at 250, so reaching 300 fires 1, 1, 2, 1.
// After timer 1 is killed, moving to 1300 fires timer 2 at 500, 750, 1000 and 1250.
TEST_F(FakeHostTest, TimersFireOnTheVirtualClockInTimeOrder) {
    dialog.SetTimer(1, 100);
    dialog.SetTimer(2, 250);
    fake.AdvanceClock(99);
    EXPECT_TRUE(procedure.timers.empty());
    fake.AdvanceClock(201);
    EXPECT_EQ(procedure.timers, (std::vector<int>{1, 1, 2, 1}));
    dialog.KillTimer(1);
    fake.AdvanceClock(1000);
    EXPECT_EQ(procedure.timers, (std::vector<int>{1, 1, 2, 1, 2, 2, 2, 2}));
}

TEST_F(FakeHostTest, UnknownControlFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(dialog.SetItemText(77, u"x"), "no such control");
}

// An empty script never ends the dialog. The host reports it, returns kIdCancel and closes the
// window, so no window stays open.
TEST(FakeHostModal, ModalDialogLeftOpenByItsScriptFailsTheTest) {
    FakeHost fake;
    Recorder procedure;
    fake.OnModalDialog(900, [](FakeDialog&) {});
    int result = 0;
    EXPECT_NONFATAL_FAILURE(result = fake.RunModalDialog(nullptr, kDialog, procedure), "left open");
    EXPECT_EQ(result, kIdCancel);
    EXPECT_EQ(fake.OpenWindowCount(), 0u);
}

}  // namespace
}  // namespace korvan
