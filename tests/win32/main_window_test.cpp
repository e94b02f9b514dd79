// The real main window of the Windows front end over the simulated gateway, driven with input posted
// to its real controls: a record picked with the mouse on every page with a record list, the page
// over the tab control's whole display area, the wait cursor of a configuration transfer, and a
// link failure while the Diagnostics window is open.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/report_link.h"
#include "model/config_image.h"
#include "model/defaults.h"
#include "model/records.h"
#include "sim/gateway_simulator.h"
#include "ui/clock.h"
#include "text/catalogue.h"
#include "ui/main_window.h"
#include "ui/pages/page_table.h"
#include "ui/templates/control_labels.h"
#include "ui/templates/device_templates.h"
#include "ui/templates/service_templates.h"
#include "ui/templates/templates.h"
#include "win32_test_support.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using test::ClassOf;
using test::Instance;
using test::PostClick;
using test::ChooseWithMouse;
using test::PostKey;
using test::PostKeyPress;
using test::PostPaste;
using test::PumpDialogUntil;
using test::PumpPending;
using test::PumpUntil;
using test::TestWindow;
using test::TextOf;
using test::WindowWatcher;

class EnglishSystem : public SystemLanguageProvider {
  public:
    std::uint16_t LangId() const override { return 0x0409; }
};

// ---- A gateway whose writes can be watched

// The simulated gateway's enumerator, with a hook called on the link's writer thread before each
// report goes to the gateway.
class WatchedEnumerator : public HidEnumerator {
  public:
    void Attach(std::shared_ptr<GatewaySimulator> gateway) { inner_ = GatewaySimulator::MakeEnumerator(std::move(gateway)); }
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override { return inner_->Enumerate(); }
    HidOpenResult Open(const std::string& path) override {
        HidOpenResult result = inner_->Open(path);
        if (result.device) {
            result.device = std::make_unique<Device>(std::move(result.device), *this);
        }
        return result;
    }
    void OnWrite(std::function<void()> hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        onWrite_ = std::move(hook);
    }

  private:
    class Device : public HidDevice {
      public:
        Device(std::unique_ptr<HidDevice> inner, WatchedEnumerator& owner)
            : inner_(std::move(inner)), owner_(owner) {}
        HidTransfer Write(const Report& report) override {
            std::function<void()> hook;
            {
                std::lock_guard<std::mutex> lock(owner_.mutex_);
                hook = owner_.onWrite_;
            }
            if (hook) {
                hook();
            }
            return inner_->Write(report);
        }
        HidTransfer Read(Report& report) override { return inner_->Read(report); }
        void FlushInput() override { inner_->FlushInput(); }
        void Close() override { inner_->Close(); }

      private:
        std::unique_ptr<HidDevice> inner_;
        WatchedEnumerator& owner_;
    };
    std::unique_ptr<HidEnumerator> inner_;
    std::mutex mutex_;
    std::function<void()> onWrite_;
};

// ---- The window and its parts

// The page shown inside the tab control.
HWND VisiblePage(HWND main) {
    HWND tab = GetDlgItem(main, kTabControlId);
    for (HWND child = GetWindow(tab, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == L"#32770" && IsWindowVisible(child)) {
            return child;
        }
    }
    return nullptr;
}

// The part of a tab control that shows the page: its client area below the rows of tabs.
RECT DisplayArea(HWND tab) {
    RECT area{};
    GetClientRect(tab, &area);
    TabCtrl_AdjustRect(tab, FALSE, &area);
    return area;
}

// Where a page lies inside its tab control.
RECT PlaceInTab(HWND page) {
    RECT place{};
    GetWindowRect(page, &place);
    MapWindowPoints(nullptr, GetParent(page), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

std::string Describe(const RECT& r) {
    std::ostringstream out;
    out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
    return out.str();
}

POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void ClickTab(HWND main, int index) {
    HWND tab = GetDlgItem(main, kTabControlId);
    RECT item{};
    TabCtrl_GetItemRect(tab, index, &item);
    PostClick(tab, Centre(item));
}

// The first control of a window class (a text field, a drop-down list) that the user can change on
// a page, in the order of the page's layout.
HWND FirstField(HWND page, const wchar_t* windowClass) {
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (lstrcmpiW(ClassOf(child).c_str(), windowClass) == 0 && IsWindowVisible(child) &&
            IsWindowEnabled(child) && (GetWindowLongW(child, GWL_STYLE) & ES_READONLY) == 0) {
            return child;
        }
    }
    return nullptr;
}

const SectionInfo& SectionOfPage(int pageIndex) {
    for (const SectionInfo& section : SectionTable) {
        if (section.page == pageIndex && section.records > 0) {
            return section;
        }
    }
    return SectionTable.back();
}

class Win32MainWindowTest : public ::testing::Test {
  protected:
    Win32MainWindowTest() {
        fs::remove_all(folder);
        fs::create_directories(folder);
        environment.settingFile = folder / "korvan.ini";
    }
    ~Win32MainWindowTest() override {
        main.reset();
        window.reset();
        link.Stop();
        ChooseLanguage(system, SettingFileAtPath(folder / "none"));
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Starts with a gateway of these options; the main window is modeless, run by the test's pumping.
    void Open(GatewaySimulatorOptions options = {}) {
        Attach(std::move(options));
        ChooseLanguage(system, SettingFileAtPath(environment.settingFile));
        ResetToDefaults(image);
        window = std::make_unique<MainWindow>(environment, image);
        main = std::make_unique<TestWindow>(services, MainWindowTemplate(), *window);
        ASSERT_NE(main->Window(), nullptr);
        PumpPending();
    }
    void Attach(GatewaySimulatorOptions options) {
        gateway = std::make_shared<GatewaySimulator>(std::move(options));
        enumerator.Attach(gateway);
    }
    HWND Main() const { return main->Window(); }
    HWND Tab() const { return GetDlgItem(Main(), kTabControlId); }
    bool ShowsPage(int pageIndex) const {
        return window->VisiblePageIndex() == pageIndex && VisiblePage(Main()) != nullptr;
    }

    const fs::path folder = fs::temp_directory_path() / ("korvan-main-" + std::to_string(GetCurrentProcessId()));
    std::ostringstream discoveryOut;
    std::ostringstream discoveryErr;
    std::shared_ptr<GatewaySimulator> gateway;
    WatchedEnumerator enumerator;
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

// ---- A record picked with the mouse

// A check box that the user can click, or nullptr.
bool IsCheckBox(HWND control) {
    const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    return ClassOf(control) == L"Button" && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX);
}

// The first control of a page, in the order of its layout, that the user can change and that
// `accept` takes.
HWND FirstControl(HWND page, const std::function<bool(HWND)>& accept) {
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child) && IsWindowEnabled(child) && accept(child)) {
            return child;
        }
    }
    return nullptr;
}

// What the user changes on a page besides its first text: a check box clicked, or an item of a
// drop-down list chosen with the mouse.
enum class SecondChange { kCheckBox, kDropDown };

SecondChange SecondChangeOfPage(int pageIndex) {
    switch (pageIndex) {
        case 3:
        case 7:
        case 9:
            return SecondChange::kCheckBox;
        default:
            return SecondChange::kDropDown;
    }
}

// On every page with a record list: a click on the last record, a character typed into the page's
// first text field (on the page without one, the first drop-down list stepped on by its arrow key),
// a check box clicked or a drop-down item chosen with the mouse, and a click on another tab change
// that record and no other byte of the image; back on the page, the record shows both changes.
TEST_F(Win32MainWindowTest, AClickedRecordIsTheOneTheUserEdits) {
    Open();
    for (int pageIndex = 2; pageIndex < kPageCount; ++pageIndex) {
        SCOPED_TRACE("page " + std::to_string(pageIndex));
        const auto showPage = [&] {
            ClickTab(Main(), pageIndex);
            return PumpUntil([&] { return ShowsPage(pageIndex); });
        };
        ASSERT_TRUE(showPage());
        HWND page = VisiblePage(Main());
        HWND list = GetDlgItem(page, kRecordListId);
        ASSERT_NE(list, nullptr);
        const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        const SectionInfo& section = SectionOfPage(pageIndex);
        ASSERT_EQ(static_cast<std::size_t>(count), section.records);
        const int last = count - 1;
        const auto clickRecord = [&](int record) {
            SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(record), 0);  // scrolls, selects nothing
            RECT item{};
            ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(record), reinterpret_cast<LPARAM>(&item)),
                      LB_ERR);
            PostClick(list, Centre(item));
            ASSERT_TRUE(PumpUntil([&] { return window->SelectedRecord() == record; }))
                << "the page did not take record " << record;
        };
        if (window->SelectedRecord() == last) {
            clickRecord(0);
        }
        clickRecord(last);
        ASSERT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), last);

        const ConfigImage before = image;
        HWND stepped = nullptr;
        int typedId = 0;
        if (HWND field = FirstField(page, L"Edit")) {
            SendMessageW(field, EM_SETSEL, 0, -1);  // typing replaces what the field holds
            PostKey(field, L'7');
            ASSERT_TRUE(PumpUntil([&] { return TextOf(field) == L"7"; }))
                << "the typed character did not arrive in field " << GetDlgCtrlID(field);
            typedId = GetDlgCtrlID(field);
        } else {
            // A page without text fields (6): the first drop-down list steps on with the arrow key.
            stepped = FirstField(page, L"ComboBox");
            ASSERT_NE(stepped, nullptr);
            const LRESULT chosen = SendMessageW(stepped, CB_GETCURSEL, 0, 0);
            PostMessageW(stepped, WM_KEYDOWN, VK_DOWN, 1);
            PostMessageW(stepped, WM_KEYUP, VK_DOWN, static_cast<LPARAM>(0xC0000001));
            ASSERT_TRUE(PumpUntil([&] { return SendMessageW(stepped, CB_GETCURSEL, 0, 0) != chosen; }))
                << "the arrow key did not change list " << GetDlgCtrlID(stepped);
        }

        // The second change, with the mouse.
        int changedId = 0;
        bool checked = false;
        int chosenItem = -1;
        if (SecondChangeOfPage(pageIndex) == SecondChange::kCheckBox) {
            HWND box = FirstControl(page, IsCheckBox);
            ASSERT_NE(box, nullptr) << "no check box to click";
            changedId = GetDlgCtrlID(box);
            checked = SendMessageW(box, BM_GETCHECK, 0, 0) != BST_CHECKED;
            RECT r{};
            GetClientRect(box, &r);
            PostClick(box, Centre(r));
            ASSERT_TRUE(PumpUntil([&] { return (SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked; }))
                << "the click did not change box " << changedId;
        } else {
            HWND dropDown = FirstControl(page, [&](HWND c) { return ClassOf(c) == L"ComboBox" && c != stepped; });
            ASSERT_NE(dropDown, nullptr) << "no drop-down list to choose in";
            changedId = GetDlgCtrlID(dropDown);
            const int items = static_cast<int>(SendMessageW(dropDown, CB_GETCOUNT, 0, 0));
            chosenItem = SendMessageW(dropDown, CB_GETCURSEL, 0, 0) == items - 1 ? 0 : items - 1;
            ASSERT_TRUE(ChooseWithMouse(dropDown, chosenItem)) << "the mouse did not choose in list " << changedId;
        }
        ClickTab(Main(), 0);
        ASSERT_TRUE(PumpUntil([&] { return ShowsPage(0); }));

        // Page 5's last sensor type has no contact to watch: the input is normally open in every zone.
        ConfigImage expected = before;
        if (pageIndex == 5) {
            for (std::size_t zone = 0; zone < SectionOf(Section::Zones).records; ++zone) {
                const auto nc = Zone(expected, zone).ncMask();
                nc.Set(static_cast<std::uint16_t>(nc.Get() & ~(1u << (last + 4))));
            }
        }
        const std::size_t first = section.offset + static_cast<std::size_t>(last) * section.recordSize;
        const std::size_t end = first + section.recordSize;
        bool recordChanged = false;
        for (std::size_t at = 0; at < image.Data().size(); ++at) {
            if (at >= first && at < end) {
                recordChanged = recordChanged || image.Data()[at] != before.Data()[at];
            } else if (image.Data()[at] != expected.Data()[at]) {
                ADD_FAILURE() << "byte " << at << " changed, outside record " << last << " (bytes " << first
                              << " to " << end - 1 << ")";
                break;
            }
        }
        EXPECT_TRUE(recordChanged) << "the user's changes did not reach record " << last;

        // Back on the page, the record shows what the user did.
        ASSERT_TRUE(showPage());
        page = VisiblePage(Main());
        list = GetDlgItem(page, kRecordListId);
        clickRecord(0);
        clickRecord(last);
        if (typedId != 0) {
            EXPECT_EQ(TextOf(GetDlgItem(page, typedId)), L"7") << "field " << typedId;
        }
        if (chosenItem >= 0) {
            EXPECT_EQ(SendDlgItemMessageW(page, changedId, CB_GETCURSEL, 0, 0), chosenItem) << "list " << changedId;
        } else {
            EXPECT_EQ(IsDlgButtonChecked(page, changedId) == BST_CHECKED, checked) << "box " << changedId;
        }
    }
}

// ---- Numbers typed and texts pasted on the number pages, then saved through the common dialog

void ClickControl(HWND control) {
    RECT r{};
    GetClientRect(control, &r);
    PostClick(control, Centre(r));
}

// Types `text` into an edit after a click on it.
void TypeInto(HWND edit, const std::wstring& text) {
    ClickControl(edit);
    for (wchar_t c : text) {
        PostKey(edit, c);
    }
}

std::vector<std::uint8_t> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Win32MainWindowTest, NumbersTypedAndTextsPastedOnTheNumberPagesAreSavedThroughTheCommonDialog) {
    Open();
    ASSERT_TRUE(ShowsPage(0));
    HWND page = VisiblePage(Main());
    // Page 0, row 1: the box enables the number, whose leading zeros are kept as typed.
    ClickControl(GetDlgItem(page, 1101));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(page, 1001)) != FALSE; }));
    TypeInto(GetDlgItem(page, 1001), L"00420777123");
    ASSERT_TRUE(PumpUntil([&] { return TextOf(GetDlgItem(page, 1001)) == L"00420777123"; }))
        << TextOf(GetDlgItem(page, 1001)).size();
    // Row 2: a field of digits takes a pasted number, and refuses a pasted text with anything else.
    ClickControl(GetDlgItem(page, 1102));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(page, 1002)) != FALSE; }));
    HWND second = GetDlgItem(page, 1002);
    ClickControl(second);
    ASSERT_TRUE(PostPaste(second, L"0049"));
    ASSERT_TRUE(PumpUntil([&] { return TextOf(second) == L"0049"; }));
    ASSERT_TRUE(PostPaste(second, L"1\u00e92"));
    PumpPending();
    EXPECT_EQ(TextOf(second), L"0049") << "a text with a letter was pasted into a field of digits";

    ClickTab(Main(), 1);
    ASSERT_TRUE(PumpUntil([&] { return ShowsPage(1); }));
    EXPECT_EQ(IncomingNumber(image, 0).number().Get(), "00420777123");
    EXPECT_EQ(IncomingNumber(image, 0).inUse().Get(), 1);
    EXPECT_EQ(IncomingNumber(image, 1).number().Get(), "0049");

    // Page 1: texts with an accented letter pasted into the gateway name and an event text lose that
    // letter; the number of row 1 keeps its leading zeros.
    page = VisiblePage(Main());
    HWND name = GetDlgItem(page, 1014);
    ClickControl(name);
    PumpPending();
    SendMessageW(name, EM_SETSEL, 0, -1);  // the paste replaces what the field holds
    ASSERT_TRUE(PostPaste(name, L"Br\u00e1na 7"));
    ASSERT_TRUE(PumpUntil([&] { return TextOf(name) == L"Brna 7"; }));
    ClickControl(GetDlgItem(page, 1024));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(page, 1033)) != FALSE; }));
    HWND restored = GetDlgItem(page, 1033);
    ClickControl(restored);
    ASSERT_TRUE(PostPaste(restored, L"Sign\u00e1l OK"));
    ASSERT_TRUE(PumpUntil([&] { return TextOf(restored) == L"Signl OK"; }));
    ClickControl(GetDlgItem(page, 1006));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(page, 1061)) != FALSE; }));
    TypeInto(GetDlgItem(page, 1061), L"007");
    ASSERT_TRUE(PumpUntil([&] { return TextOf(GetDlgItem(page, 1061)) == L"007"; }));

    ClickTab(Main(), 2);
    ASSERT_TRUE(PumpUntil([&] { return ShowsPage(2); }));
    EXPECT_EQ(Service(image).gatewayName().Get(), "Brna 7");
    EXPECT_EQ(Service(image).signalRestoredSms().Get(), "Signl OK");
    EXPECT_EQ(Service(image).smsFlags().Get() & kSmsSignalRestored, kSmsSignalRestored);
    EXPECT_EQ(OutgoingNumber(image, 0).number().Get(), "007");

    // File > Save in file from the keyboard; the name typed into the common dialog, then Enter.
    const fs::path saved = folder / "typed.gsm";
    const HWND mainWindow = Main();
    std::wstring typed;
    std::atomic<bool> stayedOpen{false};
    WindowWatcher dialog(
        [&](HWND w) { return w != mainWindow && ClassOf(w) == L"#32770" && GetDlgItem(w, IDOK) != nullptr; },
        [&](HWND box) {
            // The dialog's name field: its plain edit, or the edit inside its name combo box.
            HWND field = GetDlgItem(box, 0x480);  // edt1
            if (field == nullptr || !IsWindowVisible(field)) {
                field = nullptr;
                EnumChildWindows(
                    GetDlgItem(box, 0x47C),  // cmb13
                    [](HWND c, LPARAM p) -> BOOL {
                        if (ClassOf(c) != L"Edit") {
                            return TRUE;
                        }
                        *reinterpret_cast<HWND*>(p) = c;
                        return FALSE;
                    },
                    reinterpret_cast<LPARAM>(&field));
            }
            for (wchar_t c : saved.wstring()) {
                PostKey(field, c);
            }
            const ULONGLONG typing = GetTickCount64() + 5000;
            while (TextOf(field) != saved.wstring() && GetTickCount64() < typing) {
                Sleep(20);
            }
            typed = TextOf(field);
            PostKeyPress(field, VK_RETURN);
            const ULONGLONG deadline = GetTickCount64() + 5000;
            while (IsWindow(box) && GetTickCount64() < deadline) {
                Sleep(50);
            }
            if (IsWindow(box)) {  // ends the test's wait instead of leaving it blocked
                stayedOpen = true;
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
        });
    SetFocus(Tab());
    for (UINT key : {static_cast<UINT>(VK_F10), static_cast<UINT>(VK_DOWN), static_cast<UINT>(VK_DOWN),
                     static_cast<UINT>(VK_DOWN), static_cast<UINT>(VK_RETURN)}) {
        PostKeyPress(Tab(), key);
    }
    const bool savedInTime = PumpDialogUntil(
        Main(), [&] { return fs::exists(saved) || stayedOpen; }, std::chrono::milliseconds(20000));
    ASSERT_TRUE(dialog.Found()) << "no file dialog opened";
    EXPECT_EQ(typed, saved.wstring());
    ASSERT_FALSE(stayedOpen) << "Enter did not close the file dialog";
    ASSERT_TRUE(savedInTime);
    const std::vector<std::uint8_t> bytes = FileBytes(saved);
    ASSERT_EQ(bytes.size(), image.Data().size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.Data().begin())) << "the saved file is not the image";
}

// ---- The page over the whole display area

TEST_F(Win32MainWindowTest, ThePageFillsTheTabsDisplayAreaAfterATabChangeAndALanguageSwitch) {
    Open();
    const auto expectPageFills = [&](const std::string& after) {
        SCOPED_TRACE(after);
        HWND page = VisiblePage(Main());
        ASSERT_NE(page, nullptr);
        const RECT area = DisplayArea(Tab());
        const RECT place = PlaceInTab(page);
        EXPECT_TRUE(EqualRect(&area, &place))
            << "the page lies at " << Describe(place) << ", the display area is " << Describe(area);
    };
    expectPageFills("start");
    ClickTab(Main(), 1);
    ASSERT_TRUE(PumpUntil([&] { return ShowsPage(1); }));
    expectPageFills("a tab change");
    for (const LanguageInfo& language : kLanguages) {
        window->SwitchLanguage(language.language);
        PumpPending();
        expectPageFills("the switch to " + std::string(language.settingKey.begin(), language.settingKey.end()));
        const int next = (window->VisiblePageIndex() + 3) % kPageCount;
        ClickTab(Main(), next);
        ASSERT_TRUE(PumpUntil([&] { return ShowsPage(next); }));
        expectPageFills("a tab change in " + std::string(language.settingKey.begin(), language.settingKey.end()));
    }
}

// ---- Names for screen readers

// The name Windows gives a field that has no text of its own: walking back in z-order over hidden
// windows and windows that are neither a tab stop nor the start of a group, the first static's text;
// nothing when a tab stop, a group start or a picture comes first.
std::wstring NameFromLabelBefore(HWND field) {
    for (HWND w = GetWindow(field, GW_HWNDPREV); w != nullptr; w = GetWindow(w, GW_HWNDPREV)) {
        const LONG style = GetWindowLongW(w, GWL_STYLE);
        if ((style & WS_VISIBLE) == 0) {
            continue;
        }
        if (ClassOf(w) == L"Static") {
            const LONG type = style & SS_TYPEMASK;
            return type == SS_BITMAP || type == SS_ICON || type == SS_ETCHEDHORZ ? std::wstring() : TextOf(w);
        }
        if ((style & (WS_TABSTOP | WS_GROUP)) != 0) {
            return {};
        }
    }
    return {};
}

// What the accessibility layer answers for a window's name, or nothing when it does not answer.
std::optional<std::wstring> AccessibleNameOf(HWND window) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object))) ||
        object == nullptr) {
        return std::nullopt;
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT result = object->get_accName(self, &name);
    object->Release();
    if (result != S_OK || name == nullptr) {
        return std::nullopt;
    }
    std::wstring text(name, SysStringLen(name));
    SysFreeString(name);
    return text;
}

std::wstring Trimmed(std::wstring text) {
    text.erase(0, text.find_first_not_of(L' '));
    text.erase(text.find_last_not_of(L' ') + 1);
    return text;
}

// Every field of every page, in English and in Russian, is named by the static text before it in
// z-order with the text of its label on screen (the record list with its page's tab), which is how a
// Windows screen reader names it. Where wine's accessibility layer answers, its name is that text.
TEST_F(Win32MainWindowTest, EveryFieldOfEveryPageHasTheNameOfItsLabelInZOrder) {
    CoInitialize(nullptr);
    Open();
    int answered = 0;
    for (const Language language : {Language::English, Language::Russian}) {
        window->SwitchLanguage(language);
        PumpPending();
        for (int pageIndex = 0; pageIndex < kPageCount; ++pageIndex) {
            SCOPED_TRACE("page " + std::to_string(pageIndex) + " in language " +
                         std::to_string(static_cast<int>(language)));
            ClickTab(Main(), pageIndex);
            ASSERT_TRUE(PumpUntil([&] { return ShowsPage(pageIndex); }));
            HWND page = VisiblePage(Main());
            const DialogTemplate& layout = *FindDialogTemplate(kPageTable[static_cast<std::size_t>(pageIndex)].dialogId);
            for (std::size_t i = 0; i < layout.controls.size(); ++i) {
                const ControlTemplate& c = layout.controls[i];
                if (!IsNamedByLabel(c.kind) || c.kind == ControlClass::UpDown) {
                    continue;
                }
                SCOPED_TRACE("control " + std::to_string(c.id));
                HWND field = GetDlgItem(page, c.id);
                ASSERT_NE(field, nullptr);
                if (!IsWindowVisible(field)) {
                    continue;  // not on screen for this record: no screen reader reaches it
                }
                const std::optional<std::size_t> label = LabelIndex(layout, i);
                const std::u16string tab = main->Host().TabText(kTabControlId, pageIndex);
                const std::wstring expected = label ? TextOf(GetDlgItem(page, layout.controls[*label].id))
                                                    : Trimmed(std::wstring(tab.begin(), tab.end()));
                const std::wstring name = NameFromLabelBefore(field);
                EXPECT_FALSE(name.empty());
                EXPECT_EQ(name, expected);
                if (const std::optional<std::wstring> spoken = AccessibleNameOf(field); spoken && !spoken->empty()) {
                    ++answered;
                    EXPECT_EQ(Trimmed(*spoken), Trimmed(expected));
                }
            }
        }
    }
    std::printf("wine's accessibility layer named %d fields\n", answered);
    CoUninitialize();
}

// ---- The layout at the screen's DPI (the wine prefix's LogPixels: 96, 144 or 192)

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The process's DPI awareness as Windows 10 reports it (-1 where the call does not exist).
int DpiAwareness() {
    using GetContext = HANDLE(WINAPI*)();
    using GetAwareness = int(WINAPI*)(HANDLE);
    HMODULE user = GetModuleHandleW(L"user32.dll");
    const auto context = reinterpret_cast<GetContext>(reinterpret_cast<void*>(GetProcAddress(user, "GetThreadDpiAwarenessContext")));
    const auto awareness = reinterpret_cast<GetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetAwarenessFromDpiAwarenessContext")));
    return context != nullptr && awareness != nullptr ? awareness(context()) : -1;
}

RECT ClientRectIn(HWND child, HWND parent) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The room a control's text needs in its font: one line, or wrapped to the control's width.
SIZE TextNeeds(HWND control, bool wraps, int width) {
    const std::wstring text = TextOf(control);
    HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT r{0, 0, wraps ? width : 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_NOPREFIX | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return {r.right - r.left, r.bottom - r.top};
}

// Every visible control lies inside its window, and every text inside its control: a static's within
// its box, a button's beside its check mark or between its edges. Returns how many texts it measured.
int ExpectLaidOut(HWND window, const std::string& what) {
    int measured = 0;
    SCOPED_TRACE(what);
    RECT client{};
    GetClientRect(window, &client);
    const int dpi = ScreenDpi();
    const int checkMark = MulDiv(13 + 4, dpi, 96);  // the box and the gap before the text
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT place = ClientRectIn(child, window);
        if (!IsWindowVisible(child) || place.right == place.left) {
            continue;  // hidden, or a label of no size that names a field for screen readers
        }
        const std::wstring text = TextOf(child);
        std::string shown;
        for (const wchar_t c : text) {
            shown.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
        const std::string name = "control " + std::to_string(GetDlgCtrlID(child)) + " \"" + shown + "\"";
        RECT inside{};
        IntersectRect(&inside, &place, &client);
        EXPECT_TRUE(EqualRect(&inside, &place)) << name << " leaves its window";
        const std::wstring cls = ClassOf(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        const int width = place.right - place.left;
        const int height = place.bottom - place.top;
        if (cls == L"Static" && !TextOf(child).empty()) {
            const LONG type = style & SS_TYPEMASK;
            if (type == SS_BITMAP || type == SS_ETCHEDHORZ) {
                continue;
            }
            const SIZE needs = TextNeeds(child, type != SS_LEFTNOWORDWRAP, width);
            ++measured;
            EXPECT_LE(needs.cx, width) << name << " is cut off at the right";
            EXPECT_LE(needs.cy, height) << name << " is cut off at the bottom";
        } else if (cls == L"Button") {
            const LONG type = style & BS_TYPEMASK;
            const SIZE needs = TextNeeds(child, false, width);
            const bool mark = type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON ||
                              type == BS_RADIOBUTTON;
            const int room = type == BS_GROUPBOX ? width - MulDiv(16, dpi, 96)
                             : mark             ? width - checkMark
                                                : width - MulDiv(6, dpi, 96);
            ++measured;
            EXPECT_LE(needs.cx, room) << name << " is cut off";
            EXPECT_LE(needs.cy, height) << name << " is cut off at the bottom";
        }
    }
    return measured;
}

// A picture of a window as it is on the screen, as a 24-bit BMP file: the test's own output.
void SaveScreenshot(HWND window, const fs::path& file) {
    RECT area{};
    GetWindowRect(window, &area);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    const std::size_t size = static_cast<std::size_t>((width * 3 + 3) & ~3) * static_cast<std::size_t>(height);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + static_cast<DWORD>(size);
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(size));
    SelectObject(memory, previous);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// The tool declares itself per-monitor DPI aware, so Windows lays its windows out at the monitor's
// DPI instead of stretching a 96-DPI picture of them.
TEST(Win32Dpi, TheToolIsPerMonitorDpiAware) {
    const int awareness = DpiAwareness();
    if (awareness < 0) {
        EXPECT_TRUE(IsProcessDPIAware());
    } else {
        EXPECT_EQ(awareness, 2) << "DPI_AWARENESS_PER_MONITOR_AWARE";
    }
}

// Every page in English and in Hungarian (long texts), at the DPI the screen has: the page fills the
// tab's display area, its controls lie on it and their texts inside them. The pictures go to
// KORVAN_DPI_SCREENSHOTS when it is set.
TEST_F(Win32MainWindowTest, EveryPageIsLaidOutAtTheScreensDpi) {
    Open();
    const int dpi = ScreenDpi();
    std::printf("screen DPI %d\n", dpi);
    wchar_t shotFolder[MAX_PATH] = {};
    const bool shots = GetEnvironmentVariableW(L"KORVAN_DPI_SCREENSHOTS", shotFolder, MAX_PATH) > 0;
    for (const Language language : {Language::English, Language::Hungarian}) {
        window->SwitchLanguage(language);
        PumpPending();
        const std::string key(InfoOf(language).settingKey.begin() + 5, InfoOf(language).settingKey.end());
        for (int pageIndex = 0; pageIndex < kPageCount; ++pageIndex) {
            ClickTab(Main(), pageIndex);
            ASSERT_TRUE(PumpUntil([&] { return ShowsPage(pageIndex); }));
            HWND page = VisiblePage(Main());
            EXPECT_GT(ExpectLaidOut(page, key + " page " + std::to_string(pageIndex) + " at " + std::to_string(dpi) + " DPI"), 0);
            if (shots) {
                PumpPending();
                SaveScreenshot(Main(), fs::path(shotFolder) / (std::to_string(dpi)) /
                                           (key + "-page" + std::to_string(pageIndex) + ".bmp"));
            }
        }
        ExpectLaidOut(Main(), key + " main window at " + std::to_string(dpi) + " DPI");
    }
}

// Every dialog of the tool (besides the main window and its pages) at the screen's DPI, with the
// texts of its layout: controls inside the dialog, texts inside their controls.
TEST(Win32Dpi, EveryDialogIsLaidOutAtTheScreensDpi) {
    Win32UiServices services{Instance()};
    const int dpi = ScreenDpi();
    for (const DialogTemplate* dialog : AllDialogTemplates()) {
        if (dialog->Has(kDialogChild) || dialog->resourceId == kMainWindowDialogId) {
            continue;
        }
        test::RecordingProcedure procedure;
        TestWindow window(services, *dialog, procedure);
        ASSERT_NE(window.Window(), nullptr);
        ExpectLaidOut(window.Window(), "dialog " + std::to_string(dialog->resourceId) + " at " + std::to_string(dpi) + " DPI");
    }
}

// Windows sends WM_DPICHANGED when the window moves to a monitor of another scale, with the place and
// size it suggests: the window takes them, and the page still fills the tab's display area.
TEST_F(Win32MainWindowTest, AWindowMovedToAnotherMonitorTakesTheSuggestedPlaceAtTheScreensDpi) {
    Open();
    ClickTab(Main(), 1);
    ASSERT_TRUE(PumpUntil([&] { return ShowsPage(1); }));
    RECT frame{};
    GetWindowRect(Main(), &frame);
    RECT suggested = frame;
    OffsetRect(&suggested, 40, 30);
    const int dpi = ScreenDpi();
    SendMessageW(Main(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    PumpPending();
    RECT now{};
    GetWindowRect(Main(), &now);
    EXPECT_TRUE(EqualRect(&now, &suggested));
    HWND page = VisiblePage(Main());
    ASSERT_NE(page, nullptr);
    const RECT area = DisplayArea(Tab());
    const RECT place = PlaceInTab(page);
    EXPECT_TRUE(EqualRect(&area, &place)) << "the page lies at " << Describe(place) << ", the display area is "
                                          << Describe(area);
    EXPECT_GT(ExpectLaidOut(page, "page 1 after WM_DPICHANGED"), 0);
}

// ---- The wait cursor of a transfer

// Notes the cursor of the user-interface thread whenever it is asked to, from any thread.
class CursorSampler {
  public:
    CursorSampler() {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &CursorSampler::Procedure;
        windowClass.hInstance = Instance();
        windowClass.lpszClassName = L"KorvanCursorSampler";
        RegisterClassExW(&windowClass);
        window_ = CreateWindowExW(0, L"KorvanCursorSampler", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance(),
                                  nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CursorSampler() { DestroyWindow(window_); }
    // Any thread: notes the cursor into `during` (true) or `after` (false).
    void Sample(bool inTransfer) {
        SendMessageTimeoutW(window_, WM_APP, inTransfer ? 1 : 0, 0, SMTO_NORMAL, 5000, nullptr);
    }
    std::vector<HCURSOR> during;
    std::vector<HCURSOR> after;

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_APP) {
            auto* self = reinterpret_cast<CursorSampler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            (wParam != 0 ? self->during : self->after).push_back(GetCursor());
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    HWND window_ = nullptr;
};

bool IsMessageBoxWithText(HWND window, const std::wstring& text) {
    return ClassOf(window) == L"#32770" && GetDlgItem(window, 0xFFFF) != nullptr &&
           TextOf(GetDlgItem(window, 0xFFFF)) == text;
}

TEST_F(Win32MainWindowTest, ReadAndWriteShowTheWaitCursorWhileTheTransferRunsAndRestoreIt) {
    struct Case {
        const char* name;
        int command;
        std::optional<SimFault> fault;
        TextId closingMessage;
    };
    const Case cases[] = {
        {"read", kCmdReadDevice, std::nullopt, MSG_DEVICE_READ_DONE},
        {"write", kCmdWriteDevice, std::nullopt, MSG_DEVICE_WRITE_DONE},
        {"read without an answer", kCmdReadDevice, SimFault{SimFaultKind::kNoAnswer, 3, 0, 0}, MSG_DEVICE_READ_FAILED_2},
        {"write without an answer", kCmdWriteDevice, SimFault{SimFaultKind::kNoAnswer, 2, 0, 0}, MSG_DEVICE_WRITE_FAILED},
    };
    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) {
            gateway->AddFault(*c.fault);
        }
        link.SetSessionAuthorized(true);  // the gateway has no password: nothing to ask
        CursorSampler sampler;
        enumerator.OnWrite([&] { sampler.Sample(true); });
        std::wstring closing;
        const HWND mainWindow = Main();
        WindowWatcher answer(
            [&](HWND w) { return w != mainWindow && ClassOf(w) == L"#32770" && GetDlgItem(w, IDOK) != nullptr; },
            [&](HWND box) {
                closing = TextOf(GetDlgItem(box, 0xFFFF));
                sampler.Sample(false);  // the closing message is up
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            });
        SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
        enumerator.OnWrite({});
        sampler.after.push_back(GetCursor());  // the command has ended
        EXPECT_TRUE(answer.Found());
        const std::u16string expected = CatalogueText(c.closingMessage);
        EXPECT_EQ(closing, std::wstring(expected.begin(), expected.end()));
        ASSERT_FALSE(sampler.during.empty()) << "nothing was sent";
        EXPECT_TRUE(std::all_of(sampler.during.begin(), sampler.during.end(), [&](HCURSOR h) { return h == wait; }))
            << "no wait cursor during the transfer";
        ASSERT_EQ(sampler.after.size(), 2u);
        EXPECT_NE(sampler.after[0], wait) << "the wait cursor stayed on over the closing message";
        EXPECT_NE(sampler.after[1], wait) << "the wait cursor stayed on after the command";
        EXPECT_FALSE(services.WaitCursorShown());
    }
}

// ---- A link failure while Diagnostics is open

// Acts as the user on a thread of its own while the user-interface thread runs the main window
// modally, as the tool does. Every wait has a bound; a failed step ends the run.
class Diagnostics : public Win32MainWindowTest {
  protected:
    // Waits for `found` to give a window; nullptr after the bound.
    static HWND WaitForWindow(const std::function<bool(HWND)>& match, DWORD limit = 15000) {
        const ULONGLONG deadline = GetTickCount64() + limit;
        while (GetTickCount64() < deadline) {
            if (HWND found = WindowWatcher::Find(match)) {
                return found;
            }
            Sleep(20);
        }
        return nullptr;
    }
    static bool WaitUntil(const std::function<bool()>& condition, DWORD limit = 15000) {
        const ULONGLONG deadline = GetTickCount64() + limit;
        while (!condition()) {
            if (GetTickCount64() >= deadline) {
                return false;
            }
            Sleep(20);
        }
        return true;
    }
    static void ClickButton(HWND dialog, int id) {
        HWND button = GetDlgItem(dialog, id);
        RECT r{};
        GetClientRect(button, &r);
        PostClick(button, Centre(r));
    }
    // Ends the run whatever is open: every dialog but the main window is closed, then End is chosen
    // and the question answered Yes.
    static void EndTheRun(HWND mainWindow) {
        for (int round = 0; round < 200 && IsWindow(mainWindow); ++round) {
            std::vector<HWND> others;
            EnumWindows(
                [](HWND w, LPARAM p) -> BOOL {
                    DWORD process = 0;
                    GetWindowThreadProcessId(w, &process);
                    if (process == GetCurrentProcessId() && IsWindowVisible(w) && ClassOf(w) == L"#32770") {
                        reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&others));
            bool question = false;
            for (HWND w : others) {
                if (w == mainWindow) {
                    continue;
                }
                if (GetDlgItem(w, IDYES) != nullptr) {
                    question = true;
                    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
                } else {
                    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                }
            }
            if (!question && others.size() == 1) {
                PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(kCmdEnd, 0), 0);
            }
            Sleep(100);
        }
    }
};

TEST_F(Diagnostics, ALinkFailureIsShownOverTheDiagnosticsWindowWhichShowsItToo) {
    GatewaySimulatorOptions options;
    options.password = "1234";
    options.latency = std::chrono::milliseconds(1);
    options.faults = {{SimFaultKind::kUnplug, 8, 1, 2000}};  // the second poll: unplugged for 2 s
    Attach(options);
    ChooseLanguage(system, SettingFileAtPath(environment.settingFile));
    ResetToDefaults(image);
    window = std::make_unique<MainWindow>(environment, image);

    const std::wstring failed = L"Communication with \"Korvan\" failed";
    HWND boxOwner = nullptr;
    HWND diagnosticsWindow = nullptr;
    HWND mainWindow = nullptr;
    bool failureShownBehindTheBox = false;
    bool mainEnabledAfterTheBox = true;
    bool diagnosticsEnabledAfterTheBox = false;
    bool diagnosticsInFront = false;
    bool valuesBack = false;
    bool mainEnabledAfterDiagnostics = false;
    std::string failedStep;
    std::thread user([&] {
        const auto step = [&](bool ok, const char* what) {
            if (!ok && failedStep.empty()) {
                failedStep = what;
            }
            return ok;
        };
        mainWindow = WaitForWindow([](HWND w) { return TextOf(w) == L"Varnel EN" && GetWindow(w, GW_OWNER) == nullptr; });
        if (!step(mainWindow != nullptr, "the main window")) {
            return;
        }
        PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(kCmdDiagnostics, 0), 0);
        HWND entry = WaitForWindow([&](HWND w) {
            return GetWindow(w, GW_OWNER) == mainWindow && GetDlgItem(w, kPasswordEditId) != nullptr &&
                   GetDlgItem(w, kDiagnosticsLabelsId) == nullptr;
        });
        if (step(entry != nullptr, "the password entry")) {
            for (wchar_t c : std::wstring(L"1234")) {
                PostKey(GetDlgItem(entry, kPasswordEditId), c);
            }
            WaitUntil([&] { return TextOf(GetDlgItem(entry, kPasswordEditId)).size() == 4; });
            ClickButton(entry, IDOK);
            diagnosticsWindow = WaitForWindow([&](HWND w) { return TextOf(w) == L"Diagnostics"; });
        }
        HWND box = nullptr;
        if (step(diagnosticsWindow != nullptr, "the Diagnostics window")) {
            box = WaitForWindow([&](HWND w) { return IsMessageBoxWithText(w, failed); });
        }
        if (step(box != nullptr, "the link's message")) {
            boxOwner = GetWindow(box, GW_OWNER);
            // The poll has failed meanwhile: the window says so while the message is still open.
            failureShownBehindTheBox = WaitUntil(
                [&] { return TextOf(GetDlgItem(diagnosticsWindow, kDiagnosticsLabelsId)) == failed; }, 5000);
            ClickButton(box, IDOK);
            step(WaitUntil([&] { return !IsWindow(box); }), "the message to close");
            Sleep(200);  // whatever the box's end does to its owner is done
            mainEnabledAfterTheBox = IsWindowEnabled(mainWindow) != FALSE;
            diagnosticsEnabledAfterTheBox = IsWindowEnabled(diagnosticsWindow) != FALSE;
            for (HWND below = GetWindow(diagnosticsWindow, GW_HWNDNEXT); below != nullptr;
                 below = GetWindow(below, GW_HWNDNEXT)) {
                diagnosticsInFront = diagnosticsInFront || below == mainWindow;
            }
            // Plugged in again, the gateway's values come back without reopening the window.
            valuesBack = WaitUntil([&] { return !TextOf(GetDlgItem(diagnosticsWindow, kDiagnosticsValuesId)).empty(); });
            ClickButton(diagnosticsWindow, kDiagnosticsOkId);
            step(WaitUntil([&] { return !IsWindow(diagnosticsWindow); }), "Diagnostics to close");
            mainEnabledAfterDiagnostics = WaitUntil([&] { return IsWindowEnabled(mainWindow) != FALSE; }, 5000);
        }
        EndTheRun(mainWindow);
    });
    const int result = services.RunModalDialog(nullptr, MainWindowTemplate(), *window);
    user.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failedStep, "");
    EXPECT_EQ(boxOwner, diagnosticsWindow) << "the message is not owned by the Diagnostics window";
    EXPECT_TRUE(failureShownBehindTheBox) << "Diagnostics did not show the failure while the message was open";
    EXPECT_FALSE(mainEnabledAfterTheBox) << "the main window took input beside the open Diagnostics window";
    EXPECT_TRUE(diagnosticsEnabledAfterTheBox);
    EXPECT_TRUE(diagnosticsInFront) << "the main window came in front of Diagnostics";
    EXPECT_TRUE(valuesBack);
    EXPECT_TRUE(mainEnabledAfterDiagnostics);
}

}  // namespace
}  // namespace korvan
