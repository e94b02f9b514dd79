// Keyboard users of the Windows front end, with key messages posted to the control that has the
// focus: every menu command reached with F10 or Alt and the arrow keys, a focused control on every
// page after a tab change, and no device command started by an arrow key that only moves through a
// drop-down list.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/report_link.h"
#include "model/config_image.h"
#include "model/defaults.h"
#include "sim/gateway_simulator.h"
#include "ui/clock.h"
#include "ui/main_window.h"
#include "ui/pages/page_table.h"
#include "ui/templates/rf_inputs_page.h"
#include "ui/templates/templates.h"
#include "win32_test_support.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using test::ClassOf;
using test::Event;
using test::EveryControlTemplate;
using test::Instance;
using test::PostClick;
using test::PostKeyPress;
using test::PumpDialogUntil;
using test::PumpPending;
using test::RecordingProcedure;
using test::TestWindow;
using test::TextOf;
using test::WindowWatcher;

// ---- The menu bar

// F10 (or Alt), Right to the popup, Down to open it on its first item, Down to the item, Enter.
void ChooseFromMenu(HWND focus, UINT enterKey, std::size_t popup, std::size_t item) {
    PostKeyPress(focus, enterKey);
    for (std::size_t i = 0; i < popup; ++i) {
        PostKeyPress(focus, VK_RIGHT);
    }
    for (std::size_t i = 0; i <= item; ++i) {
        PostKeyPress(focus, VK_DOWN);
    }
    PostKeyPress(focus, VK_RETURN);
}

TEST(Win32Keyboard, EveryMenuCommandIsReachedWithF10OrAltAndTheArrowKeys) {
    Win32UiServices services{Instance()};
    RecordingProcedure procedure;
    procedure.onInit = [](DialogHost& host) { host.SetMenu(kMainMenuId); };
    TestWindow window(services, EveryControlTemplate(), procedure);
    ASSERT_NE(window.Window(), nullptr);
    HWND focus = window.Item(test::kEdit);
    SetFocus(focus);
    const MenuTemplate& menu = MainMenuTemplate();
    for (std::size_t popup = 0; popup < menu.popups.size(); ++popup) {
        const auto& items = menu.popups[popup].items;
        for (std::size_t item = 0; item < items.size(); ++item) {
            // Alt for the last item of each popup, F10 for the others.
            const UINT key = item + 1 == items.size() ? VK_MENU : VK_F10;
            SCOPED_TRACE("popup " + std::to_string(popup) + ", item " + std::to_string(item) +
                         (key == VK_MENU ? " with Alt" : " with F10"));
            procedure.events.clear();
            ChooseFromMenu(focus, key, popup, item);
            ASSERT_TRUE(PumpDialogUntil(window.Window(), [&] { return !procedure.Commands().empty(); }))
                << "no command arrived";
            PumpPending();
            const std::vector<Event> commands = procedure.Commands();
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].id, items[item].commandId);
            EXPECT_EQ(GetFocus(), focus) << "the focus did not come back from the menu";
        }
    }
}

// ---- The main window over the simulated gateway

class EnglishSystem : public SystemLanguageProvider {
  public:
    std::uint16_t LangId() const override { return 0x0409; }
};

// Counts the reports sent to the simulated gateway.
class CountingEnumerator : public HidEnumerator {
  public:
    explicit CountingEnumerator(std::shared_ptr<GatewaySimulator> gateway)
        : inner_(GatewaySimulator::MakeEnumerator(std::move(gateway))) {}
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override {
        ++enumerations;
        return inner_->Enumerate();
    }
    HidOpenResult Open(const std::string& path) override {
        HidOpenResult result = inner_->Open(path);
        if (result.device) {
            result.device = std::make_unique<Device>(std::move(result.device), writes);
        }
        return result;
    }
    std::atomic<int> enumerations{0};
    std::atomic<int> writes{0};

  private:
    class Device : public HidDevice {
      public:
        Device(std::unique_ptr<HidDevice> inner, std::atomic<int>& writes) : inner_(std::move(inner)), writes_(writes) {}
        HidTransfer Write(const Report& report) override {
            ++writes_;
            return inner_->Write(report);
        }
        HidTransfer Read(Report& report) override { return inner_->Read(report); }
        void FlushInput() override { inner_->FlushInput(); }
        void Close() override { inner_->Close(); }

      private:
        std::unique_ptr<HidDevice> inner_;
        std::atomic<int>& writes_;
    };
    std::unique_ptr<HidEnumerator> inner_;
};

// Watches, on a thread of its own, for any window the tool opens over the main window, notes its
// title and closes it, until it is stopped.
class DialogSpy {
  public:
    explicit DialogSpy(HWND main)
        : thread_([this, main] {
              while (!stop_) {
                  if (HWND w = WindowWatcher::Find([&](HWND c) { return c != main && ClassOf(c) == L"#32770"; })) {
                      std::lock_guard<std::mutex> lock(mutex_);
                      titles_.push_back(TextOf(w));
                      PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                      Sleep(200);
                  }
                  Sleep(20);
              }
          }) {}
    ~DialogSpy() { Stop(); }
    DialogSpy(const DialogSpy&) = delete;
    DialogSpy& operator=(const DialogSpy&) = delete;
    std::vector<std::wstring> Stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        return titles_;
    }

  private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::wstring> titles_;
    std::thread thread_;
};

HWND VisiblePage(HWND main) {
    HWND tab = GetDlgItem(main, kTabControlId);
    for (HWND child = GetWindow(tab, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == L"#32770" && IsWindowVisible(child)) {
            return child;
        }
    }
    return nullptr;
}

class Win32KeyboardMainWindow : public ::testing::Test {
  protected:
    Win32KeyboardMainWindow() {
        fs::remove_all(folder);
        fs::create_directories(folder);
        environment.settingFile = folder / "korvan.ini";
        ChooseLanguage(system, SettingFileAtPath(environment.settingFile));
        ResetToDefaults(image);
        window = std::make_unique<MainWindow>(environment, image);
        main = std::make_unique<TestWindow>(services, MainWindowTemplate(), *window);
        PumpPending();
    }
    ~Win32KeyboardMainWindow() override {
        main.reset();
        window.reset();
        link.Stop();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    HWND Main() const { return main->Window(); }
    HWND Tab() const { return GetDlgItem(Main(), kTabControlId); }
    void ClickTab(int index) {
        RECT item{};
        TabCtrl_GetItemRect(Tab(), index, &item);
        PostClick(Tab(), POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    }
    bool ShowsPage(int index) const { return window->VisiblePageIndex() == index && VisiblePage(Main()) != nullptr; }
    // The control with the focus, if the user can see it: shown, enabled and inside the main window.
    HWND VisibleFocus() const {
        HWND focus = GetFocus();
        return focus != nullptr && IsChild(Main(), focus) && IsWindowVisible(focus) && IsWindowEnabled(focus)
                   ? focus
                   : nullptr;
    }

    const fs::path folder = fs::temp_directory_path() / ("korvan-keys-" + std::to_string(GetCurrentProcessId()));
    std::shared_ptr<GatewaySimulator> gateway = std::make_shared<GatewaySimulator>(GatewaySimulatorOptions{});
    CountingEnumerator enumerator{gateway};
    std::ostringstream discoveryOut;
    std::ostringstream discoveryErr;
    Win32UiServices services{Instance()};
    LinkMessageBoxes linkMessages{services};
    ReportLink link{&linkMessages};
    EnglishSystem system;
    SystemClock clock;
    MainWindowEnvironment environment{services,  link, enumerator, system, clock, {}, &linkMessages,
                                      {&discoveryOut, &discoveryErr}};
    ConfigImage image;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<TestWindow> main;
};

// After each tab change, with the mouse (while a control of the page that goes has the focus) and
// with the arrow keys on the tabs, a control the user can see has the focus, and Tab moves it into
// the new page.
TEST_F(Win32KeyboardMainWindow, AControlHasTheFocusOnEveryPageAfterATabChange) {
    for (int pageIndex = 1; pageIndex < kPageCount; ++pageIndex) {
        SCOPED_TRACE("page " + std::to_string(pageIndex));
        ClickTab(pageIndex);
        ASSERT_TRUE(PumpDialogUntil(Main(), [&] { return ShowsPage(pageIndex); }));
        ASSERT_NE(VisibleFocus(), nullptr) << "no control the user can see has the focus";
        HWND page = VisiblePage(Main());
        PostKeyPress(VisibleFocus(), VK_TAB);
        EXPECT_TRUE(PumpDialogUntil(Main(), [&] { return VisibleFocus() != nullptr && IsChild(page, GetFocus()); }))
            << "Tab did not move the focus into the page";
    }
    for (int pageIndex = kPageCount - 2; pageIndex >= 0; --pageIndex) {
        SCOPED_TRACE("arrow to page " + std::to_string(pageIndex));
        SetFocus(Tab());
        PostKeyPress(Tab(), VK_LEFT);
        ASSERT_TRUE(PumpDialogUntil(Main(), [&] { return ShowsPage(pageIndex); }));
        EXPECT_EQ(VisibleFocus(), Tab()) << "the tabs lost the focus to the page";
    }
}

// The sensor-type list of page 5 with the focus: a closed drop-down list tells its page of every
// selection an arrow key makes, so the arrow key is a sensor-type choice, as a click on an item is:
// the page looks for the gateway and tells or asks the user (here the window that opens is
// cancelled; with no gateway the page puts the type back to "not used" afterwards). The arrow keys
// that move between the tabs never reach the list: the focus stays on the tabs.
TEST_F(Win32KeyboardMainWindow, AnArrowKeyOnTheSensorTypeListChoosesTheTypeAsAClickDoes) {
    ClickTab(5);
    ASSERT_TRUE(PumpDialogUntil(Main(), [&] { return ShowsPage(5); }));
    HWND page = VisiblePage(Main());
    HWND types = GetDlgItem(page, rf_inputs_page::kType);
    ASSERT_NE(types, nullptr);
    SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(types), TRUE);
    ASSERT_EQ(GetFocus(), types);
    const int enumerations = enumerator.enumerations;
    DialogSpy spy(Main());
    PostKeyPress(types, VK_DOWN);
    const bool looked = PumpDialogUntil(Main(), [&] { return enumerator.enumerations > enumerations; });
    PumpPending();
    const std::vector<std::wstring> opened = spy.Stop();
    EXPECT_TRUE(looked) << "the arrow key's choice did not make the page look for the gateway";
    EXPECT_FALSE(opened.empty()) << "the arrow key's choice told the user nothing";
}

// A key pressed with modifiers held in the keyboard state that the dialog manager reads, then the
// window's messages handled until `done` (or the time runs out).
bool PressWithModifiers(HWND main, UINT virtualKey, const std::vector<UINT>& modifiers,
                        const std::function<bool()>& done) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    BYTE held[256];
    std::copy(std::begin(keys), std::end(keys), std::begin(held));
    for (UINT modifier : modifiers) {
        held[modifier] = 0x80;
    }
    SetKeyboardState(held);
    PostKeyPress(GetFocus(), virtualKey);
    const bool reached = PumpDialogUntil(main, done, std::chrono::milliseconds(3000));
    SetKeyboardState(keys);
    return reached;
}

// Enter in a text field of page 9 starts nothing: no report goes to the gateway and no window
// opens (the page's "Assign" button, which sends an assignment at once, is not pressed). Space on
// that button does send, which shows that the count sees an assignment.
TEST_F(Win32KeyboardMainWindow, EnterInAFieldOfTheTavrelPageSendsNothing) {
    const int tavrel = 9;
    ClickTab(tavrel);
    ASSERT_TRUE(PumpDialogUntil(Main(), [&] { return ShowsPage(tavrel); }));
    HWND page = VisiblePage(Main());
    DialogSpy spy(Main());
    for (const int field : {kTavrelNameId, kTavrelCloseSmsId, kTavrelOpenSmsId}) {
        SCOPED_TRACE("field " + std::to_string(field));
        HWND edit = GetDlgItem(page, field);
        ASSERT_NE(edit, nullptr);
        SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
        ASSERT_EQ(GetFocus(), edit);
        const int writes = enumerator.writes;
        PostKeyPress(edit, VK_RETURN);
        EXPECT_FALSE(PumpDialogUntil(Main(), [&] { return enumerator.writes != writes; },
                                     std::chrono::milliseconds(1500)))
            << "Enter sent a report to the gateway";
    }
    EXPECT_TRUE(spy.Stop().empty()) << "Enter opened a window";
    HWND assign = GetDlgItem(page, kTavrelAssignId);
    SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(assign), TRUE);
    DialogSpy answers(Main());
    const int writes = enumerator.writes;
    PostKeyPress(assign, VK_SPACE);
    EXPECT_TRUE(PumpDialogUntil(Main(), [&] { return enumerator.writes != writes; }));
    PumpPending();
}

// The tab strip is a tab stop: Tab through the page's controls comes to it, Tab goes on into the
// page and Shift+Tab back to the tabs; Ctrl+Tab, Ctrl+Page Down, Ctrl+Page Up and Ctrl+Shift+Tab
// choose the next and previous page from inside a page.
TEST_F(Win32KeyboardMainWindow, TheKeyboardReachesTheTabsAndChangesThePage) {
    HWND page = VisiblePage(Main());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(VisibleFocus(), nullptr);
    bool reached = false;
    for (int press = 0; press < 60 && !reached; ++press) {
        HWND before = GetFocus();
        PostKeyPress(before, VK_TAB);
        PumpDialogUntil(Main(), [&] { return GetFocus() != before; }, std::chrono::milliseconds(1000));
        reached = GetFocus() == Tab();
    }
    ASSERT_TRUE(reached) << "Tab never reached the tabs";
    PostKeyPress(Tab(), VK_TAB);
    EXPECT_TRUE(PumpDialogUntil(Main(), [&] { return IsChild(page, GetFocus()) != FALSE; }))
        << "Tab did not go from the tabs into the page";
    PressWithModifiers(Main(), VK_TAB, {VK_SHIFT}, [&] { return GetFocus() == Tab(); });
    EXPECT_EQ(GetFocus(), Tab()) << "Shift+Tab did not go back to the tabs";
    PressWithModifiers(Main(), VK_TAB, {VK_SHIFT}, [&] { return IsChild(page, GetFocus()) != FALSE; });
    EXPECT_TRUE(IsChild(page, GetFocus())) << "Shift+Tab from the tabs did not go into the page";

    const std::pair<UINT, std::vector<UINT>> keys[] = {
        {VK_TAB, {VK_CONTROL}}, {VK_NEXT, {VK_CONTROL}}, {VK_PRIOR, {VK_CONTROL}}, {VK_TAB, {VK_CONTROL, VK_SHIFT}}};
    const int expected[] = {1, 2, 1, 0};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE("key " + std::to_string(i));
        ASSERT_NE(VisibleFocus(), nullptr);
        ASSERT_TRUE(IsChild(VisiblePage(Main()), GetFocus())) << "the focus is not in the page";
        EXPECT_TRUE(PressWithModifiers(Main(), keys[i].first, keys[i].second,
                                       [&] { return ShowsPage(expected[i]); }))
            << "page " << expected[i] << " did not come";
        EXPECT_EQ(TabCtrl_GetCurSel(Tab()), expected[i]);
    }
}

}  // namespace
}  // namespace korvan
