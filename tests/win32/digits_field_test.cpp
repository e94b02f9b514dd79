// The digits-only fields of page 1 on the real main window: a text with anything but digits is
// refused as a whole whatever path it comes by (Shift+Insert, WM_PASTE, WM_SETTEXT from another
// thread, as another program sends it), text and caret kept; digits come in by every path.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "link/report_link.h"
#include "model/config_image.h"
#include "model/defaults.h"
#include "sim/gateway_simulator.h"
#include "ui/clock.h"
#include "ui/main_window.h"
#include "ui/templates/templates.h"
#include "win32_test_support.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using test::Instance;
using test::PostClick;
using test::PostKey;
using test::PumpDialogUntil;
using test::PumpPending;
using test::TestWindow;
using test::TextOf;

// Reports 0x0409, the Windows language identifier for US English, so the fixture's language choice
// does not depend on the machine running the tests.
class EnglishSystem : public SystemLanguageProvider {
  public:
    std::uint16_t LangId() const override { return 0x0409; }
};

// Returns false if the clipboard cannot be opened, or if the memory cannot be allocated, locked or
// handed over. Once the clipboard is opened, it is closed again on every path.
bool PlaceOnClipboard(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner)) {
        return false;
    }
    // EmptyClipboard makes `owner` the clipboard owner and drops the formats already there, so a
    // later paste sees only this text.
    EmptyClipboard();
    // The count includes the terminating null: for "7x9" this is (3 + 1) * 2 = 8 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    bool placed = false;
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* data = GlobalLock(memory)) {
            memcpy(data, text.c_str(), bytes);
            GlobalUnlock(memory);
            placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        // After a successful SetClipboardData the system owns the memory, so it is freed here only
        // when placing it failed.
        if (!placed) {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
    return placed;
}

// Shift held down while Insert is pressed on the edit: the edit reads the Shift key's state.
void PressShiftInsert(HWND edit) {
    // Posted key messages do not change the thread's key state, so Shift is written into that
    // state for the edit to read while it handles Insert.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // 0x80 is the high bit that GetKeyState reports for a key held down; both the generic and the
    // left Shift entries are set.
    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    SetKeyboardState(keys);
    const UINT scan = MapVirtualKeyW(VK_INSERT, MAPVK_VK_TO_VSC);
    // Insert is an extended key (bit 24), as the keyboard reports it.
    const LPARAM down = 1 | static_cast<LPARAM>(scan << 16) | (1L << 24);
    PostMessageW(edit, WM_KEYDOWN, VK_INSERT, down);
    // 0xC0000000 sets the previous-state and transition bits, which mark the message as a key
    // release.
    PostMessageW(edit, WM_KEYUP, VK_INSERT, down | static_cast<LPARAM>(0xC0000000u));
    PumpPending();
    // Shift is cleared again after the pump, so that keys posted later are not read as shifted.
    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0;
    SetKeyboardState(keys);
}

// WM_SETTEXT sent from a thread of its own, as another program sends it; this thread pumps meanwhile.
void SetTextFromOutside(HWND main, HWND edit, const std::wstring& text) {
    std::atomic<bool> done{false};
    std::thread outside([&] {
        // `text` is captured by reference, so it must outlive the thread; the join below ensures
        // that.
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        done = true;
    });
    // SendMessageW on the other thread waits until this thread, which owns the edit, handles
    // WM_SETTEXT. Without this pump, both threads would wait for each other.
    PumpDialogUntil(main, [&] { return done.load(); });
    outside.join();
}

// Builds the real main window over a simulated gateway, with default settings and a settings file
// in a temporary folder.
class Win32DigitsFields : public ::testing::Test {
  protected:
    Win32DigitsFields() {
        // Clears anything left in the folder by an earlier run that had the same process id.
        fs::remove_all(folder);
        fs::create_directories(folder);
        environment.settingFile = folder / "korvan.ini";
        // The language is chosen before the window is built.
        ChooseLanguage(system, SettingFileAtPath(environment.settingFile));
        ResetToDefaults(image);
        window = std::make_unique<MainWindow>(environment, image);
        main = std::make_unique<TestWindow>(services, MainWindowTemplate(), *window);
        PumpPending();
    }
    // The test window that drives MainWindow is destroyed before it, and the link is stopped only
    // after both are gone; errors from removing the folder are ignored.
    ~Win32DigitsFields() override {
        main.reset();
        window.reset();
        link.Stop();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    HWND Main() const { return main->Window(); }
    // Each page is a dialog-class (#32770) child of the tab control. Returns the first visible
    // one, or nullptr if none is shown yet.
    HWND VisiblePage() const {
        HWND tab = GetDlgItem(Main(), kTabControlId);
        for (HWND child = GetWindow(tab, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (test::ClassOf(child) == L"#32770" && IsWindowVisible(child)) {
                return child;
            }
        }
        return nullptr;
    }
    void ShowPage(int index) {
        HWND tab = GetDlgItem(Main(), kTabControlId);
        RECT item{};
        TabCtrl_GetItemRect(tab, index, &item);
        // Clicks the middle of the tab's item rectangle. The wait needs both the window's page
        // index and a visible page, since these may change at different moments.
        PostClick(tab, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
        ASSERT_TRUE(PumpDialogUntil(Main(), [&] { return window->VisiblePageIndex() == index && VisiblePage(); }));
    }
    // The selection's start and end; when nothing is selected, both equal the caret position.
    static std::pair<DWORD, DWORD> Caret(HWND edit) {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }

    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    const fs::path folder = fs::temp_directory_path() / ("korvan-digits-" + std::to_string(GetCurrentProcessId()));
    std::shared_ptr<GatewaySimulator> gateway = std::make_shared<GatewaySimulator>(GatewaySimulatorOptions{});
    std::unique_ptr<HidEnumerator> enumerator = GatewaySimulator::MakeEnumerator(gateway);
    std::ostringstream discoveryOut;
    std::ostringstream discoveryErr;
    Win32UiServices services{Instance()};
    LinkMessageBoxes linkMessages{services};
    ReportLink link{&linkMessages};
    EnglishSystem system;
    SystemClock clock;
    MainWindowEnvironment environment{services,  link, *enumerator, system, clock, {}, &linkMessages,
                                      {&discoveryOut, &discoveryErr}};
    ConfigImage image;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<TestWindow> main;
};

TEST_F(Win32DigitsFields, ATextWithALetterIsRefusedWhateverPathItComesBy) {
    struct Field {
        const char* name;
        int box;   // the check box that enables the field
        int edit;  // the digits-only field
    };
    for (const Field field : {Field{"outgoing number 1", OutgoingRowBoxId(1), OutgoingNumberId(1)},
                              Field{"credit threshold", kSmsLowCreditBoxId, kCreditThresholdId}}) {
        SCOPED_TRACE(field.name);
        ShowPage(1);
        HWND page = VisiblePage();
        HWND box = GetDlgItem(page, field.box);
        HWND edit = GetDlgItem(page, field.edit);
        ASSERT_NE(edit, nullptr);
        // A field starts disabled until its check box is ticked; (4, 4) lies inside the box's
        // square.
        if (!IsWindowEnabled(edit)) {
            PostClick(box, POINT{4, 4});
            ASSERT_TRUE(PumpDialogUntil(Main(), [&] { return IsWindowEnabled(edit) != FALSE; }));
        }
        // With lParam TRUE, wParam is the control to focus, so the focus moves the way the dialog
        // manager moves it.
        SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
        SetWindowTextW(edit, L"");
        PostKey(edit, L'5');
        ASSERT_TRUE(PumpDialogUntil(Main(), [&] { return TextOf(edit) == L"5"; }));
        const auto caret = Caret(edit);
        // "5" with the caret at 1..1 is the state that each refused input below must leave
        // unchanged.
        ASSERT_EQ(caret, std::make_pair(DWORD{1}, DWORD{1}));

        // The letter in the middle makes the whole text unacceptable, even though the text starts
        // and ends with digits.
        ASSERT_TRUE(PlaceOnClipboard(Main(), L"7x9"));
        PressShiftInsert(edit);
        EXPECT_EQ(TextOf(edit), L"5") << "Shift+Insert";
        EXPECT_EQ(Caret(edit), caret) << "Shift+Insert";
        SendMessageW(edit, WM_PASTE, 0, 0);
        EXPECT_EQ(TextOf(edit), L"5") << "WM_PASTE";
        EXPECT_EQ(Caret(edit), caret) << "WM_PASTE";
        SetTextFromOutside(Main(), edit, L"7x9");
        EXPECT_EQ(TextOf(edit), L"5") << "WM_SETTEXT from outside";

        // Digits come in by each path.
        ASSERT_TRUE(PlaceOnClipboard(Main(), L"7"));
        PressShiftInsert(edit);
        // The pasted digit goes in at the caret after "5".
        EXPECT_EQ(TextOf(edit), L"57") << "Shift+Insert of a digit";
        ASSERT_TRUE(PlaceOnClipboard(Main(), L"8"));
        SendMessageW(edit, WM_PASTE, 0, 0);
        EXPECT_EQ(TextOf(edit), L"578") << "WM_PASTE of digits";
        SetTextFromOutside(Main(), edit, L"123");
        // WM_SETTEXT replaces the whole text, so "123" stands alone.
        EXPECT_EQ(TextOf(edit), L"123") << "WM_SETTEXT of digits from outside";
    }
}

}  // namespace
}  // namespace korvan
