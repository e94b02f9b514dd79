// The Win32 UiServices: pages inside the tab control, modal dialogs, message boxes, file dialogs and
// work posted from other threads.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "text/catalogue.h"
#include "ui/pages/page_table.h"
#include "ui/templates/templates.h"
#include "win32_test_support.h"

namespace korvan {
namespace {

using test::Event;
using test::Instance;
using test::PumpPending;
using test::PumpUntil;
using test::RecordingProcedure;
using test::TestWindow;
using test::TextOf;
using test::WindowWatcher;

// Recognises a message box by its window class, the system dialog class, together with its
// caption. Class names longer than the 16-character buffer are cut short and then fail the
// comparison.
bool IsDialogTitled(HWND window, const wchar_t* title) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return lstrcmpW(name, L"#32770") == 0 && TextOf(window) == title;
}

// ---- Pages inside the tab control

TEST(Win32UiServices, ChildDialogIsAPageInsideTheTabControl) {
    // Each test builds its own services object from the test instance, so no window or queued work
    // carries over between tests.
    Win32UiServices services(Instance());
    RecordingProcedure mainProcedure;
    TestWindow main(services, MainWindowTemplate(), mainProcedure);
    RecordingProcedure pageProcedure;
    // The page is created as a child of the main window's tab control item. The checks that follow
    // expect the tab control as its parent, exactly one init notification, the template's resource
    // id and a visible window.
    DialogHost* page =
        services.CreateChildDialog(main.Host(), kTabControlId, OutgoingNumbersTemplate(), pageProcedure);
    ASSERT_NE(page, nullptr);
    HWND pageWindow = Win32DialogHost::WindowOf(page);
    HWND tab = main.Item(kTabControlId);
    EXPECT_EQ(GetParent(pageWindow), tab);
    EXPECT_EQ(pageProcedure.Count(Event::kInit), 1);
    EXPECT_EQ(page->ResourceId(), kOutgoingNumbersDialogId);
    EXPECT_TRUE(IsWindowVisible(pageWindow));

    // Over the tab control's whole display area, whatever size the page's template gives it.
    RECT area{};
    GetClientRect(tab, &area);
    // With FALSE, TabCtrl_AdjustRect shrinks the tab control's client rectangle to its display
    // area, leaving out the strip of tabs.
    TabCtrl_AdjustRect(tab, FALSE, &area);
    RECT actual{};
    GetWindowRect(pageWindow, &actual);
    // Mapping both corners from screen to tab-client coordinates puts the page's rectangle in the
    // same space as the display area, so the four edges compare directly.
    MapWindowPoints(nullptr, tab, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, area.left);
    EXPECT_EQ(actual.top, area.top);
    EXPECT_EQ(actual.right, area.right);
    EXPECT_EQ(actual.bottom, area.bottom);

    // Destroying through the services must give exactly one destroy notification and leave no
    // window behind.
    services.DestroyChildDialog(page);
    EXPECT_EQ(pageProcedure.Count(Event::kDestroy), 1);
    EXPECT_FALSE(IsWindow(pageWindow));
}

// Every tab of the main window shows in every language: tabs that do not fit side by side take
// further rows, and the page and the window make room for them.
class TabsInEveryLanguage : public ::testing::TestWithParam<LanguageInfo> {};

TEST_P(TabsInEveryLanguage, EveryTabLiesInsideTheTabControlAndThePageBelowTheTabs) {
    const std::span<const TextEntry> texts = LanguageTexts(GetParam().language);
    // A linear search of the language's entries. An id with no entry yields "?", so a missing text
    // still gives a tab a label instead of failing the lookup.
    const auto textOf = [&](TextId id) -> std::u16string_view {
        for (const TextEntry& entry : texts) {
            if (entry.id == id) {
                return entry.text;
            }
        }
        return std::u16string_view(u"?");
    };
    Win32UiServices services(Instance());
    RecordingProcedure mainProcedure;
    mainProcedure.onInit = [&](DialogHost& host) {
        // Tabs are inserted with a placeholder and only then given their real names. The layout
        // checks therefore cover texts that change after the tabs already exist.
        for (int i = 0; i < kPageCount; ++i) {
            host.InsertTab(kTabControlId, i, u"TAB");
        }
        for (int i = 0; i < kPageCount; ++i) {  // as the main window names them, between blanks
            host.SetTabText(kTabControlId, i,
                            u" " + std::u16string(textOf(kPageTable[static_cast<std::size_t>(i)].name)) + u" ");
        }
    };
    TestWindow main(services, MainWindowTemplate(), mainProcedure);
    RecordingProcedure pageProcedure;
    DialogHost* page =
        services.CreateChildDialog(main.Host(), kTabControlId, IncomingNumbersTemplate(), pageProcedure);
    ASSERT_NE(page, nullptr);
    HWND tab = main.Item(kTabControlId);

    RECT inside{};
    GetClientRect(tab, &inside);
    LONG lowestTab = 0;
    for (int i = 0; i < kPageCount; ++i) {
        RECT item{};
        // TCM_GETITEMRECT gives the tab's rectangle in tab-client coordinates. The assertion stops
        // the test if it fails, since the bounds checks would otherwise read an empty rectangle.
        ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)));
        EXPECT_TRUE(item.left >= inside.left && item.right <= inside.right && item.top >= inside.top &&
                    item.bottom <= inside.bottom)
            << "tab " << i << " at x " << item.left << ".." << item.right << " of " << inside.right;
        // Keeps the largest bottom edge over all rows. For example, rows ending at 20 and 40 give
        // 40, so the page must start at 40 or lower.
        lowestTab = std::max(lowestTab, item.bottom);
    }
    RECT pageRect{};
    GetWindowRect(Win32DialogHost::WindowOf(page), &pageRect);
    MapWindowPoints(nullptr, tab, reinterpret_cast<POINT*>(&pageRect), 2);
    EXPECT_GE(pageRect.top, lowestTab) << "the page covers a row of tabs";
    EXPECT_LE(pageRect.bottom, inside.bottom) << "the page reaches beyond the tab control";
    RECT tabInWindow{};
    GetWindowRect(tab, &tabInWindow);
    // The tab control's screen rectangle is mapped into the main window's client coordinates so
    // its bottom can be compared with the client area.
    MapWindowPoints(nullptr, main.Window(), reinterpret_cast<POINT*>(&tabInWindow), 2);
    RECT client{};
    GetClientRect(main.Window(), &client);
    EXPECT_LE(tabInWindow.bottom, client.bottom) << "the tab control reaches beyond the window";
    services.DestroyChildDialog(page);
}

INSTANTIATE_TEST_SUITE_P(Languages, TabsInEveryLanguage, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageInfo>& language) {
                             // Test names are the setting key with its first five characters
                             // dropped. substr throws std::out_of_range for a key shorter than
                             // five characters.
                             const std::u16string_view key = language.param.settingKey.substr(5);
                             return std::string(key.begin(), key.end());
                         });

TEST(Win32UiServices, PageStillAliveWhenItsWindowClosesIsDestroyedAfterTheWindow) {
    Win32UiServices services(Instance());
    std::vector<const char*> order;
    RecordingProcedure mainProcedure;
    mainProcedure.onDestroy = [&](DialogHost&) { order.push_back("main"); };
    RecordingProcedure pageProcedure;
    pageProcedure.onDestroy = [&](DialogHost&) { order.push_back("page"); };
    {
        TestWindow main(services, MainWindowTemplate(), mainProcedure);
        ASSERT_NE(
            services.CreateChildDialog(main.Host(), kTabControlId, IncomingNumbersTemplate(), pageProcedure),
            nullptr);
    }
    EXPECT_EQ(order, (std::vector<const char*>{"main", "page"}));
}

// ---- Modal dialogs

TEST(Win32UiServices, ModalDialogDisablesItsOwnerAndReturnsTheEndResult) {
    Win32UiServices services(Instance());
    RecordingProcedure ownerProcedure;
    TestWindow owner(services, test::EveryControlTemplate(), ownerProcedure);
    RecordingProcedure procedure;
    bool ownerEnabledWhileOpen = true;
    // A 1 ms timer lets the callback run inside the modal loop. There it samples the owner's
    // enabled state and ends the dialog with 42, which RunModalDialog must return.
    procedure.onInit = [](DialogHost& h) { h.SetTimer(1, 1); };
    procedure.onTimer = [&](DialogHost& h, int) {
        ownerEnabledWhileOpen = IsWindowEnabled(owner.Window()) != FALSE;
        h.KillTimer(1);
        h.EndDialog(42);
    };
    EXPECT_EQ(services.RunModalDialog(&owner.Host(), LanguageDialogTemplate(), procedure), 42);
    EXPECT_FALSE(ownerEnabledWhileOpen);
    // Once the modal loop has returned, the owner must be enabled again.
    EXPECT_TRUE(IsWindowEnabled(owner.Window()));
    EXPECT_EQ(procedure.Count(Event::kDestroy), 1);
    EXPECT_EQ(services.MainWindow(), nullptr) << "a dialog with an owner is not the main window";
}

TEST(Win32UiServices, DialogWithoutOwnerIsTheMainWindowAndWorkPostedAfterItClosedIsDropped) {
    Win32UiServices services(Instance());
    RecordingProcedure procedure;
    HWND mainWhileOpen = nullptr;
    bool ranInside = false;
    procedure.onInit = [&](DialogHost& h) {
        // The worker posts and is joined at once, so the work is queued from another thread before
        // the modal loop starts. The timer then polls until that work has run on the UI side.
        std::thread([&] { services.PostToUiThread([&] { ranInside = true; }); }).join();
        h.SetTimer(1, 1);
    };
    procedure.onTimer = [&](DialogHost& h, int) {
        if (ranInside) {
            mainWhileOpen = services.MainWindow();
            h.EndDialog(0);
        }
    };
    EXPECT_EQ(services.RunModalDialog(nullptr, LanguageDialogTemplate(), procedure), 0);
    EXPECT_TRUE(ranInside);
    EXPECT_NE(mainWhileOpen, nullptr);
    EXPECT_EQ(services.MainWindow(), nullptr);

    // After the ownerless dialog has closed there is no main window. Work posted now is expected
    // to be dropped rather than run by PumpPending.
    bool ranAfter = false;
    services.PostToUiThread([&] { ranAfter = true; });
    PumpPending();
    EXPECT_FALSE(ranAfter);
}

// ---- Work from other threads

TEST(Win32UiServices, PostedWorkRunsOnTheUiThreadInOrderOneTaskAtATime) {
    Win32UiServices services(Instance());
    const DWORD uiThread = GetCurrentThreadId();
    std::vector<int> order;
    std::vector<DWORD> threads;
    bool secondRanDuringFirst = false;
    // The worker queues all three tasks and is joined before any pumping, so none can run until
    // the UI thread pumps in PumpUntil.
    std::thread worker([&] {
        services.PostToUiThread([&] {
            order.push_back(1);
            threads.push_back(GetCurrentThreadId());
            // A message box runs a message loop: the next task must wait for this one to end.
            PumpPending();
            // If a nested pump inside task 1 had started task 2, order would already hold two
            // entries here.
            secondRanDuringFirst = order.size() > 1;
        });
        services.PostToUiThread([&] {
            order.push_back(2);
            threads.push_back(GetCurrentThreadId());
        });
        services.PostToUiThread([&] { order.push_back(3); });
    });
    worker.join();
    // Task 3 records no thread id, so threads ends with two entries, both expected to match the UI
    // thread.
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(secondRanDuringFirst);
    for (DWORD thread : threads) {
        EXPECT_EQ(thread, uiThread);
    }
}

// ---- Message boxes

struct MessageBoxCase {
    const char* name;
    MessageButtons buttons;
    int press;
    MessageAnswer answer;
};

class MessageBoxTest : public ::testing::TestWithParam<MessageBoxCase> {};

TEST_P(MessageBoxTest, ShowsTextAndCaptionAndReturnsTheButtonPressed) {
    const MessageBoxCase& c = GetParam();
    Win32UiServices services(Instance());
    std::wstring shownText;
    bool noIsDefault = false;
    // The watcher waits for a window matching the predicate and passes it to the handler. The
    // handler reads the text, inspects the No button and queues a click that the box's own message
    // loop then processes.
    WindowWatcher watcher([](HWND w) { return IsDialogTitled(w, L"Varnel EN"); },
                          [&](HWND box) {
                              shownText = TextOf(GetDlgItem(box, 0xFFFF));
                              // Only yes/no boxes have an IDNO button. For the Ok case noIsDefault
                              // stays false, which matches the expectation on the last line.
                              if (HWND no = GetDlgItem(box, IDNO)) {
                                  // The low four style bits hold the button type, so masking with
                                  // 0x0F compares only that type against BS_DEFPUSHBUTTON.
                                  noIsDefault = (GetWindowLongW(no, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
                              }
                              PostMessageW(box, WM_COMMAND, MAKEWPARAM(c.press, BN_CLICKED),
                                           reinterpret_cast<LPARAM>(GetDlgItem(box, c.press)));
                          });
    const MessageAnswer answer = services.ShowMessageBox(nullptr, u"Close application?", u"Varnel EN",
                                                         MessageIcon::Question, c.buttons);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(shownText, L"Close application?");
    EXPECT_EQ(noIsDefault, c.buttons == MessageButtons::YesNoDefaultNo);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxTest,
    ::testing::Values(MessageBoxCase{"ok", MessageButtons::Ok, IDOK, MessageAnswer::Ok},
                      MessageBoxCase{"yes", MessageButtons::YesNoDefaultNo, IDYES, MessageAnswer::Yes},
                      MessageBoxCase{"no", MessageButtons::YesNoDefaultNo, IDNO, MessageAnswer::No}),
    [](const ::testing::TestParamInfo<MessageBoxCase>& param) { return std::string(param.param.name); });

TEST(Win32UiServices, MessageBoxFlagsFollowIconAndButtons) {
    struct Case {
        MessageIcon icon;
        MessageButtons buttons;
        UINT flags;
    };
    for (const Case& c : {Case{MessageIcon::Warning, MessageButtons::Ok, MB_ICONWARNING | MB_OK},
                          Case{MessageIcon::Error, MessageButtons::Ok, MB_ICONERROR | MB_OK},
                          Case{MessageIcon::Information, MessageButtons::Ok, MB_ICONINFORMATION | MB_OK},
                          Case{MessageIcon::Question, MessageButtons::YesNoDefaultNo,
                               MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2}}) {
        // Each row pairs an icon and a button set with the exact MessageBox flags expected. Only
        // the yes/no row adds MB_DEFBUTTON2.
        EXPECT_EQ(Win32UiServices::MessageBoxFlags(c.icon, c.buttons), c.flags);
    }
    // A box that could not be shown counts as closed: its default answer.
    EXPECT_EQ(Win32UiServices::AnswerOf(0, MessageButtons::YesNoDefaultNo), MessageAnswer::No);
    // With Ok buttons the only possible answer is Ok, even when the box could not be shown.
    EXPECT_EQ(Win32UiServices::AnswerOf(0, MessageButtons::Ok), MessageAnswer::Ok);
}

// ---- File dialogs

// The file name box of the common file dialog.
constexpr int kFileNameCombo = 0x047C;  // cmb13
constexpr int kFileNameEdit = 0x0480;   // edt1, in older layouts

// Writes into the combo box when the dialog has one and falls back to the edit control otherwise.
// It then queues an OK click so the dialog reads the name itself.
void ChooseInFileDialog(HWND dialog, const std::wstring& name) {
    if (HWND combo = GetDlgItem(dialog, kFileNameCombo)) {
        SetWindowTextW(combo, name.c_str());
    } else {
        SetDlgItemTextW(dialog, kFileNameEdit, name.c_str());
    }
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

bool IsFileDialog(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    // A dialog counts as a file dialog when it has the system dialog class and either of the two
    // file name controls.
    return lstrcmpW(name, L"#32770") == 0 &&
           (GetDlgItem(window, kFileNameCombo) != nullptr || GetDlgItem(window, kFileNameEdit) != nullptr);
}

TEST(Win32UiServices, SaveDialogAddsTheDefaultExtensionAndLeavesTheCurrentDirectory) {
    Win32UiServices services(Instance());
    // The working directory is recorded before the dialog opens so the test can check that
    // choosing a file leaves it unchanged.
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "korvan-save-dialog";
    std::filesystem::create_directories(folder);
    // The chosen name has no extension, so the returned path must gain ".gsm" from the options.
    const std::wstring chosen = (folder / "settings").wstring();

    // This save case passes false, true for the two booleans; the open test below passes true,
    // false.
    FileDialogOptions options{u"*.gsm", u"*.gsm", u"gsm", "first.gsm", false, true};
    WindowWatcher watcher(IsFileDialog, [&](HWND dialog) { ChooseInFileDialog(dialog, chosen); });
    const std::optional<std::filesystem::path> path = services.ChooseSaveFile(nullptr, options);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->wstring(), chosen + L".gsm");
    EXPECT_EQ(std::filesystem::current_path(), before) << "the setting file stays where it was";
    // The temporary folder is removed only when the test reaches this line. A failed ASSERT
    // returns earlier and leaves the folder behind.
    std::filesystem::remove_all(folder);
}

TEST(Win32UiServices, CancelledOpenDialogChoosesNothing) {
    Win32UiServices services(Instance());
    FileDialogOptions options{u"*.gsm", u"*.gsm", u"gsm", {}, true, false};
    WindowWatcher watcher(IsFileDialog, [](HWND dialog) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_FALSE(services.ChooseOpenFile(nullptr, options).has_value());
    // Found confirms the dialog actually appeared. An empty result therefore comes from the cancel
    // click, not from a dialog that never opened.
    EXPECT_TRUE(watcher.Found());
}

}  // namespace
}  // namespace korvan
