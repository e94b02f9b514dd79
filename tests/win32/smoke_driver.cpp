// Drives korvan.exe as a user would and checks what it shows: the main window with page 0, a change
// to the second tab, pages 2 to 4 (a duration picker, an upper-case address), pages 7 to 9 (the limit of five report items, a delay stepped by its arrow
// key), the language dialog switching to Polish and then to Czech (each replacing the setting file),
// and "Close application?" answered
// Yes. Every wait has a bound, so a hang fails the run instead of blocking it.
//
//   korvan_smoke_driver <korvan.exe> <working folder> [--screenshots <folder>]
//                       [--expect-title <title> [--setting <key>] [--more-pages] [--read-with-password <pw>]]
//                       [--expect-message <text> [--expect-exit <code>]] [--launcher]
//
// With --expect-title the driver checks the title the tool starts with (from the setting file that
// --setting writes, else from the user's language), shows page 1 (and with --more-pages pages 7 to
// 9), and closes it. With
// --expect-message it expects a message box starting with that text before the main window (the
// start-up warning when no gateway is attached), answers OK and checks that the main window opens
// all the same, or, with --expect-exit, that the tool ends with that code.
// Screenshots are 24-bit BMP files of the windows on the screen.
//
// Each --argument <text> is passed on the command line of the tool (or the launcher): a file to open,
// as the command line registered for .gsm files passes it, or an option such as --simulator;
// --expect-number <text> checks that page 0 shows <text> as its first incoming number;
// --read-with-password <pw> reads the configuration from the menu, giving that password.
//
// With --launcher the first argument is the launcher of an installed tool (korvan-launcher.exe):
// the driver starts it in its own folder, lets it end, and drives the korvan.exe it started, which
// must be running in the working folder given.

#include <windows.h>

#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr DWORD kStepLimitMs = 30000;
constexpr DWORD kStartLimitMs = 60000;
constexpr int kTabControlId = 1000;
constexpr int kCmdReadDevice = 40003;
constexpr int kCmdChangePassword = 40005;
constexpr int kCmdChangeLanguage = 40006;
constexpr int kCmdUpgradeFirmware = 40010;
constexpr int kFirmwareProgressBar = 1000;  // firmware progress window
constexpr int kFirmwarePercentText = 1001;
constexpr int kFileNameCombo = 0x47C;  // cmb13, the file name of the common open dialog
constexpr int kFileNameEdit = 0x480;   // edt1, the same in the old-style dialog
constexpr int kPasswordEdit = 1001;     // password entry dialog
constexpr int kNewPasswordEdit = 1002;  // password change dialog: new password, then confirmation
constexpr int kPolishRadio = 1013;
constexpr int kEnglishRadio = 1010;
constexpr int kCzechRadio = 1011;
constexpr int kPriorityLabel = 1031;          // page 1
constexpr int kFirstIncomingBox = 1101;       // page 0: row boxes 1101..1130
constexpr int kFirstIncomingNumber = 1001;    // number fields 1001..1030
constexpr int kFirstIncomingPriority = 1031;  // priority lists 1031..1060
constexpr int kSampleQuestionLabel = 1131;    // page 7
constexpr int kRelayRingTime = 1001;    // page 2: the ringing function's time picker
constexpr int kInputReactTo = 1034;     // page 3: the reaction list
constexpr int kRfOutputAddress = 1001;  // page 4: the RF address edit
constexpr int kRfInputSensorType = 1032;    // page 5: the sensor type list
constexpr int kLinkFirstOutputList = 1031;  // page 6: the output of the first closing action
constexpr int kReportOutputBoxes[6] = {1012, 1013, 1014, 1030, 1039, 1040};  // page 7: outputs 1 to 6
constexpr int kReportFirstInputBox = 1006;    // page 7: wired input 1
constexpr int kZoneFirstNoButton = 1062;      // page 8: NO button of row 1
constexpr int kEntryDelayEdit = 1012;         // page 8: read-only, changed by its up-down 1034
constexpr int kTavrelAssignButton = 1000;     // page 9

struct Options {
    std::wstring exe;
    std::wstring folder;
    std::wstring screenshots;
    std::wstring expectTitle;
    std::wstring setting;
    std::wstring expectMessage;
    std::optional<DWORD> expectExit;
    bool launcher = false;
    std::vector<std::wstring> arguments;  // for the tool's command line
    std::wstring expectNumber;
    bool morePages = false;  // --expect-title: pictures of pages 7 to 9 as well
    bool serviceTour = false;
    std::optional<std::wstring> readPassword;  // --expect-title: read the configuration with this password
};

PROCESS_INFORMATION g_process{};

void Say(const std::string& line) {
    std::printf("smoke: %s\n", line.c_str());
    std::fflush(stdout);
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The visible top-level windows of the tool.
std::vector<HWND> ToolWindows() {
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == g_process.dwProcessId && IsWindowVisible(window)) {
                reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

[[noreturn]] void Fail(const std::string& what) {
    Say("FAILED: " + what);
    for (HWND window : ToolWindows()) {
        Say("  window class '" + Narrow(ClassOf(window)) + "' title '" + Narrow(TextOf(window)) + "'");
    }
    if (g_process.hProcess != nullptr) {
        TerminateProcess(g_process.hProcess, 99);
    }
    std::exit(1);
}

// Polls until `found` gives a value; fails after the bound. The tool runs in another process, so
// polling its windows is how a user sees it too.
template <class T>
T WaitFor(const std::string& what, const std::function<std::optional<T>()>& found,
          DWORD limit = kStepLimitMs) {
    const ULONGLONG deadline = GetTickCount64() + limit;
    for (;;) {
        if (std::optional<T> value = found()) {
            return *value;
        }
        if (WaitForSingleObject(g_process.hProcess, 0) == WAIT_OBJECT_0) {
            Fail("the tool ended while waiting for " + what);
        }
        if (GetTickCount64() >= deadline) {
            Fail("timed out waiting for " + what);
        }
        Sleep(50);
    }
}

void WaitUntil(const std::string& what, const std::function<bool()>& condition, DWORD limit = kStepLimitMs) {
    WaitFor<bool>(
        what,
        [&]() -> std::optional<bool> {
            if (condition()) {
                return true;
            }
            return std::nullopt;
        },
        limit);
}

// A dialog window of the tool whose title starts with `prefix`.
std::optional<HWND> FindDialog(const std::wstring& prefix, HWND owner = nullptr) {
    for (HWND window : ToolWindows()) {
        if (ClassOf(window) == L"#32770" && TextOf(window).rfind(prefix, 0) == 0 &&
            (owner == nullptr || GetWindow(window, GW_OWNER) == owner)) {
            return window;
        }
    }
    return std::nullopt;
}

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

// The pixels of a screen rectangle, bottom-up rows of 24-bit colour as a BMP file holds them.
std::vector<char> CaptureScreen(const RECT& area) {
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
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    SelectObject(memory, previous);
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    std::vector<char> pixels(static_cast<const char*>(bits),
                             static_cast<const char*>(bits) + rowBytes * static_cast<std::size_t>(height));
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Saves the windows as one picture once the tool has finished painting them: the picture is taken
// again until two in a row are the same (or a few seconds have passed; a picture is not a check).
void SaveScreenshot(const Options& options, const std::wstring& name, const std::vector<HWND>& windows) {
    if (options.screenshots.empty()) {
        return;
    }
    RECT area{};
    bool first = true;
    for (HWND window : windows) {
        RECT r{};
        GetWindowRect(window, &r);
        if (first) {
            area = r;
            first = false;
        } else {
            UnionRect(&area, &area, &r);
        }
    }
    std::vector<char> pixels = CaptureScreen(area);
    for (int attempt = 0; attempt < 50; ++attempt) {
        Sleep(100);
        std::vector<char> again = CaptureScreen(area);
        const bool settled = again == pixels;
        pixels = std::move(again);
        if (settled) {
            break;
        }
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = area.right - area.left;
    header.biHeight = area.bottom - area.top;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    std::ofstream out(std::filesystem::path(options.screenshots + L"\\" + name + L".bmp"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    Say("screenshot " + Narrow(name));
}

void Click(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (button == nullptr) {
        Fail("no control " + std::to_string(id));
    }
    SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
}

bool Checked(HWND dialog, int id) {
    DWORD_PTR state = 0;
    SendMessageTimeoutW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
    return state == BST_CHECKED;
}

std::string ReadFileBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process that `parent` started from an executable named `name`, or none.
std::optional<DWORD> ChildProcess(DWORD parent, const std::wstring& name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<DWORD> child;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, name.c_str()) == 0) {
            child = entry.th32ProcessID;
        }
    }
    CloseHandle(snapshot);
    return child;
}

// Runs the launcher until it ends, and takes the korvan.exe it started as the tool's process.
// The command line of the tool or launcher: the executable and the arguments given for it.
std::wstring CommandLine(const Options& options) {
    std::wstring commandLine = L"\"" + options.exe + L"\"";
    for (const std::wstring& argument : options.arguments) {
        commandLine += L" \"" + argument + L"\"";
    }
    return commandLine;
}

void StartThroughLauncher(const Options& options) {
    std::wstring commandLine = CommandLine(options);
    PROCESS_INFORMATION launcher{};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(options.exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &launcher)) {
        Fail("cannot start " + Narrow(options.exe) + ", error " + std::to_string(GetLastError()));
    }
    CloseHandle(launcher.hThread);
    if (WaitForSingleObject(launcher.hProcess, kStartLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(launcher.hProcess, 99);
        Fail("the launcher did not end");
    }
    DWORD code = 1;
    GetExitCodeProcess(launcher.hProcess, &code);
    CloseHandle(launcher.hProcess);
    if (code != 0) {
        Fail("the launcher ended with code " + std::to_string(code));
    }
    const std::optional<DWORD> tool = ChildProcess(launcher.dwProcessId, L"korvan.exe");
    if (!tool) {
        Fail("the launcher started no korvan.exe");
    }
    g_process.dwProcessId = *tool;
    g_process.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, *tool);
    if (g_process.hProcess == nullptr) {
        Fail("cannot open the process of korvan.exe, error " + std::to_string(GetLastError()));
    }
    Say("the launcher started korvan.exe");
}

void Start(const Options& options) {
    if (options.launcher) {
        StartThroughLauncher(options);
        return;
    }
    const std::wstring outputPath = options.folder + L"\\korvan-output.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring commandLine = CommandLine(options);
    if (!CreateProcessW(options.exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        options.folder.c_str(), &startup, &g_process)) {
        Fail("cannot start " + Narrow(options.exe) + ", error " + std::to_string(GetLastError()));
    }
    CloseHandle(output);
    Say("started korvan.exe");
}

HWND WaitForMainWindow() {
    return WaitFor<HWND>(
        "the main window",
        [] {
            std::optional<HWND> main = FindDialog(L"Varnel");
            if (main && VisiblePage(*main) != nullptr && !FindDialog(L"Varnel", *main)) {
                return main;
            }
            return std::optional<HWND>();
        },
        kStartLimitMs);
}

void CloseAndAnswerYes(HWND main, const std::wstring& caption) {
    PostMessageW(main, WM_CLOSE, 0, 0);
    const HWND question = WaitFor<HWND>("the close question", [&] { return FindDialog(caption, main); });
    if (TextOf(GetDlgItem(question, 0xFFFF)).empty()) {
        Fail("the close question has no text");
    }
    Say("close question shown: \"" + Narrow(TextOf(GetDlgItem(question, 0xFFFF))) + "\"");
    Click(question, IDYES);
    if (WaitForSingleObject(g_process.hProcess, kStepLimitMs) != WAIT_OBJECT_0) {
        Fail("the tool did not end after Yes");
    }
    DWORD code = 1;
    GetExitCodeProcess(g_process.hProcess, &code);
    if (code != 0) {
        Fail("the tool ended with code " + std::to_string(code));
    }
    Say("the tool ended with code 0");
}

void CheckFoundTheSimulatedGateway(const Options& options) {
    const std::string output = ReadFileBytes(options.folder + L"\\korvan-output.txt");
    if (output.find("FIND MY DEVICE USB QUELLIN") == std::string::npos) {
        Fail("the tool did not report the gateway; it printed: " + output);
    }
    Say("the tool found the simulated gateway");
}

// The second tab, chosen with the keyboard as a user would.
void ShowSecondTab(HWND main) {
    const HWND tab = GetDlgItem(main, kTabControlId);
    PostMessageW(tab, WM_KEYDOWN, VK_RIGHT, 1);
    PostMessageW(tab, WM_KEYUP, VK_RIGHT, 0xC0000001);
    WaitUntil("page 1", [&] {
        HWND page = VisiblePage(main);
        return page != nullptr && ClassOf(GetDlgItem(page, kPriorityLabel)) == L"Static";
    });
    if (SendMessageW(tab, TCM_GETCURSEL, 0, 0) != 1) {
        Fail("the tab control does not show tab 1 as selected");
    }
}

// The message box of the tool owned by `owner` whose text is `text`; its OK closes it.
void ExpectMessageAndClose(HWND owner, const std::wstring& caption, const std::wstring& text,
                           DWORD limit = kStepLimitMs) {
    const HWND box = WaitFor<HWND>("the message \"" + Narrow(text) + "\"", [&]() -> std::optional<HWND> {
        std::optional<HWND> found = FindDialog(caption, owner);
        if (found && TextOf(GetDlgItem(*found, 0xFFFF)) == text) {
            return found;
        }
        return std::nullopt;
    }, limit);
    Say("message \"" + Narrow(text) + "\"");
    Click(box, IDOK);
    WaitUntil("the message to close", [&] { return !IsWindow(box); });
}

// A dialog owned by the main window that holds control `id`.
HWND WaitForDialogWith(HWND main, int id, const std::string& what) {
    return WaitFor<HWND>(what, [&]() -> std::optional<HWND> {
        for (HWND window : ToolWindows()) {
            if (ClassOf(window) == L"#32770" && GetWindow(window, GW_OWNER) == main &&
                GetDlgItem(window, id) != nullptr) {
                return window;
            }
        }
        return std::nullopt;
    });
}

// Reads the configuration through the password gate and changes the password, over the simulated
// gateway (whose password is empty).
void RunDeviceCommands(const Options& options, HWND main) {
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(kCmdReadDevice, 0), 0);
    const HWND entry = WaitForDialogWith(main, kPasswordEdit, "the password entry dialog");
    Say("password entry dialog \"" + Narrow(TextOf(entry)) + "\"");
    SaveScreenshot(options, L"password-entry", {main, entry});
    Click(entry, IDOK);
    ExpectMessageAndClose(main, L"Varnel EN", L"Configuration was read from \"Korvan\"");

    PostMessageW(main, WM_COMMAND, MAKEWPARAM(kCmdChangePassword, 0), 0);
    const HWND change = WaitForDialogWith(main, kNewPasswordEdit, "the password change dialog");
    Say("password change dialog \"" + Narrow(TextOf(change)) + "\"");
    SetDlgItemTextW(change, kNewPasswordEdit, L"abc");
    SetDlgItemTextW(change, kNewPasswordEdit + 1, L"abc");
    SaveScreenshot(options, L"password-change", {main, change});
    Click(change, IDOK);
    ExpectMessageAndClose(change, L"Varnel EN", L"Password changed successfully");
    WaitUntil("the password change dialog to close", [&] { return !IsWindow(change); });
}

// Tab `index`, reached from the current one with the arrow keys as a user would; `marker` is a
// control that the page of that tab has.
HWND ShowTab(HWND main, int index, int marker) {
    const HWND tab = GetDlgItem(main, kTabControlId);
    for (int current = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0)); current != index;) {
        const WPARAM key = current < index ? VK_RIGHT : VK_LEFT;
        PostMessageW(tab, WM_KEYDOWN, key, 1);
        PostMessageW(tab, WM_KEYUP, key, 0xC0000001);
        const int next = current < index ? current + 1 : current - 1;
        WaitUntil("tab " + std::to_string(next),
                  [&] { return SendMessageW(tab, TCM_GETCURSEL, 0, 0) == next && VisiblePage(main) != nullptr; });
        current = next;
    }
    WaitUntil("page " + std::to_string(index), [&] {
        const HWND page = VisiblePage(main);
        return page != nullptr && GetDlgItem(page, marker) != nullptr;
    });
    return VisiblePage(main);
}

// Pages 2 to 4, each with its first record: the relay's picker shows a duration, and the RF address
// edit writes what is typed in capitals.
void VisitPages2To4(const Options& options, HWND main) {
    const HWND relay = ShowTab(main, 2, kRelayRingTime);
    const std::wstring ringTime = TextOf(GetDlgItem(relay, kRelayRingTime));
    if (ringTime != L"00:00:01") {
        Fail("the relay's ringing time reads \"" + Narrow(ringTime) + "\", expected 00:00:01");
    }
    Say("page 2 shown, ringing time " + Narrow(ringTime));
    SaveScreenshot(options, L"page2", {main});
    ShowTab(main, 3, kInputReactTo);
    Say("page 3 shown");
    SaveScreenshot(options, L"page3", {main});
    const HWND rfOutputs = ShowTab(main, 4, kRfOutputAddress);
    const HWND address = GetDlgItem(rfOutputs, kRfOutputAddress);
    for (wchar_t c : std::wstring(L"abc")) {
        SendMessageTimeoutW(address, WM_CHAR, c, 1, SMTO_ABORTIFHUNG, 5000, nullptr);
    }
    if (TextOf(address) != L"ABC") {
        Fail("the RF address reads \"" + Narrow(TextOf(address)) + "\" after typing abc");
    }
    Say("page 4 shown, the address typed as abc reads ABC");
    SaveScreenshot(options, L"page4", {main});
}

void SavePages7To9(const Options& options, HWND main, const std::wstring& suffix) {
    // Pages 5 (RF inputs) and 6 (links) on the way.
    ShowTab(main, 5, kRfInputSensorType);
    SaveScreenshot(options, L"page5" + suffix, {main});
    ShowTab(main, 6, kLinkFirstOutputList);
    SaveScreenshot(options, L"page6" + suffix, {main});
    ShowTab(main, 7, kSampleQuestionLabel);
    SaveScreenshot(options, L"page7" + suffix, {main});
    ShowTab(main, 8, kZoneFirstNoButton);
    SaveScreenshot(options, L"page8" + suffix, {main});
    ShowTab(main, 9, kTavrelAssignButton);
    SaveScreenshot(options, L"page9" + suffix, {main});
}

// Page 7 limits a report to five items; page 8's delays change only through their up-downs.
void CheckPages7And8(HWND main) {
    const HWND report = ShowTab(main, 7, kSampleQuestionLabel);
    for (int i = 0; i < 5; ++i) {
        Click(report, kReportOutputBoxes[i]);
    }
    WaitUntil("the other boxes disabled after the fifth", [&] {
        return !IsWindowEnabled(GetDlgItem(report, kReportOutputBoxes[5])) &&
               !IsWindowEnabled(GetDlgItem(report, kReportFirstInputBox));
    });
    Click(report, kReportOutputBoxes[4]);
    WaitUntil("the boxes enabled again after unchecking one", [&] {
        return IsWindowEnabled(GetDlgItem(report, kReportOutputBoxes[5])) &&
               IsWindowEnabled(GetDlgItem(report, kReportFirstInputBox));
    });
    Say("page 7 keeps a report to five items");

    const HWND zone = ShowTab(main, 8, kZoneFirstNoButton);
    const HWND entry = GetDlgItem(zone, kEntryDelayEdit);
    if (TextOf(entry) != L"0") {
        Fail("the entry delay starts at \"" + Narrow(TextOf(entry)) + "\"");
    }
    PostMessageW(entry, WM_CHAR, L'7', 1);  // read-only: typing changes nothing
    PostMessageW(entry, WM_KEYDOWN, VK_UP, 1);  // the up-down's arrow key
    PostMessageW(entry, WM_KEYUP, VK_UP, 0xC0000001);
    WaitUntil("the entry delay stepped to 1", [&] { return TextOf(entry) == L"1"; });
    Say("page 8's entry delay steps with its arrow and takes no typing");
}

// Upgrades the firmware with a file of 40 blocks: the open-file dialog, the progress window (pictured
// at about 40 %) and the success message. The session is unlocked by the password change before.
void RunFirmwareUpgrade(const Options& options, HWND main) {
    const std::wstring path = options.folder + L"\\firmware.bin";
    {
        std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 34 + 40 * 4096; ++i) {
            out.put(static_cast<char>((i * 5 + i / 4096) & 0xFF));
        }
    }
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(kCmdUpgradeFirmware, 0), 0);
    const HWND files = WaitFor<HWND>("the open-file dialog", [&]() -> std::optional<HWND> {
        for (HWND window : ToolWindows()) {
            if (ClassOf(window) == L"#32770" && GetWindow(window, GW_OWNER) == main &&
                (GetDlgItem(window, kFileNameCombo) != nullptr || GetDlgItem(window, kFileNameEdit) != nullptr)) {
                return window;
            }
        }
        return std::nullopt;
    });
    Say("open-file dialog \"" + Narrow(TextOf(files)) + "\"");
    SetDlgItemTextW(files, GetDlgItem(files, kFileNameCombo) != nullptr ? kFileNameCombo : kFileNameEdit,
                    path.c_str());
    Click(files, IDOK);

    const HWND progress = WaitForDialogWith(main, kFirmwareProgressBar, "the firmware progress window");
    Say("progress window \"" + Narrow(TextOf(progress)) + "\"");
    int shown = 0;
    // The upload takes at least 40 x 130 reports at 1 ms each; a busy machine may take much longer,
    // and the bound only keeps a hang from blocking the run.
    constexpr DWORD kUploadLimitMs = 300000;
    WaitUntil(
        "the progress at 38 %",
        [&] {
            shown = static_cast<int>(SendDlgItemMessageW(progress, kFirmwareProgressBar, PBM_GETPOS, 0, 0));
            return shown >= 38 || !IsWindow(progress);
        },
        kUploadLimitMs);
    if (!IsWindow(progress)) {
        Fail("the progress window closed before 38 %");
    }
    const std::wstring text = TextOf(GetDlgItem(progress, kFirmwarePercentText));
    if (text != std::to_wstring(shown) + L" %") {
        Fail("the progress text \"" + Narrow(text) + "\" does not match the bar at " + std::to_string(shown));
    }
    Say("progress " + Narrow(text));
    SaveScreenshot(options, L"firmware-progress", {progress});
    ExpectMessageAndClose(main, L"Varnel EN",
                          L"Firmware upgrade was completed successfully,\nwait till reset of KORVAN-X5",
                          kUploadLimitMs);
}

void RunFullTour(const Options& options) {
    DeleteFileW((options.folder + L"\\korvan.ini").c_str());
    Start(options);
    const HWND main = WaitForMainWindow();
    const HWND tab = GetDlgItem(main, kTabControlId);
    Say("main window \"" + Narrow(TextOf(main)) + "\" with " +
        std::to_string(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) + " tabs");
    if (SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0) != 10) {
        Fail("the tab control has not ten tabs");
    }
    if (GetDlgItem(VisiblePage(main), kFirstIncomingBox) == nullptr) {
        Fail("page 0 is not shown");
    }
    SaveScreenshot(options, L"page0", {main});

    // Ticking row 5 enables its number field and priority list; clearing it disables them again.
    const HWND page0 = VisiblePage(main);
    const HWND row5Number = GetDlgItem(page0, kFirstIncomingNumber + 4);
    const HWND row5Priority = GetDlgItem(page0, kFirstIncomingPriority + 4);
    if (IsWindowEnabled(row5Number) || IsWindowEnabled(row5Priority)) {
        Fail("row 5 starts enabled");
    }
    Click(page0, kFirstIncomingBox + 4);
    WaitUntil("row 5 enabled", [&] { return IsWindowEnabled(row5Number) && IsWindowEnabled(row5Priority); });
    Click(page0, kFirstIncomingBox + 4);
    WaitUntil("row 5 disabled",
              [&] { return !IsWindowEnabled(row5Number) && !IsWindowEnabled(row5Priority); });
    Say("row 5 of page 0 follows its box");

    ShowSecondTab(main);
    const std::wstring englishPriority = TextOf(GetDlgItem(VisiblePage(main), kPriorityLabel));
    Say("page 1 shown, label \"" + Narrow(englishPriority) + "\"");
    SaveScreenshot(options, L"page1", {main});

    RunDeviceCommands(options, main);
    RunFirmwareUpgrade(options, main);

    VisitPages2To4(options, main);
    SavePages7To9(options, main, L"");
    CheckPages7And8(main);
    ShowTab(main, 1, kPriorityLabel);

    // Change language -> Polish -> OK.
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(kCmdChangeLanguage, 0), 0);
    const HWND language = WaitFor<HWND>("the language dialog", [&] {
        for (HWND window : ToolWindows()) {
            if (ClassOf(window) == L"#32770" && GetWindow(window, GW_OWNER) == main &&
                GetDlgItem(window, kPolishRadio) != nullptr) {
                return std::optional<HWND>(window);
            }
        }
        return std::optional<HWND>();
    });
    Say("language dialog \"" + Narrow(TextOf(language)) + "\"");
    if (!Checked(language, kEnglishRadio)) {
        Fail("the language dialog does not check the current language");
    }
    SaveScreenshot(options, L"language", {main, language});
    Click(language, kPolishRadio);
    if (!Checked(language, kPolishRadio) || Checked(language, kEnglishRadio)) {
        Fail("the radio buttons do not exclude each other");
    }
    Click(language, IDOK);
    WaitUntil("the Polish title", [&] { return TextOf(main) == L"Varnel PL"; });
    WaitUntil("the language dialog to close", [&] { return !IsWindow(language); });
    const HWND page = VisiblePage(main);
    const std::wstring polishPriority = TextOf(GetDlgItem(page, kPriorityLabel));
    if (polishPriority.empty() || polishPriority == englishPriority) {
        Fail("page 1 was not shown again in Polish");
    }
    if (SendMessageW(tab, TCM_GETCURSEL, 0, 0) != 1) {
        Fail("the language switch left tab 1");
    }
    Say("switched to Polish: title \"Varnel PL\", page 1 label \"" + Narrow(polishPriority) + "\"");
    const std::string setting = ReadFileBytes(options.folder + L"\\korvan.ini");
    if (setting != std::string("L\0A\0N\0G\0_\0P\0O\0L\0I\0S\0H\0", 22)) {
        Fail("korvan.ini does not hold exactly LANG_POLISH in UTF-16");
    }
    Say("korvan.ini holds LANG_POLISH");
    SaveScreenshot(options, L"page1-polish", {main});

    PostMessageW(main, WM_COMMAND, MAKEWPARAM(kCmdChangePassword, 0), 0);
    const HWND change = WaitForDialogWith(main, kNewPasswordEdit, "the Polish password change dialog");
    SaveScreenshot(options, L"password-change-polish", {main, change});
    Click(change, IDCANCEL);
    WaitUntil("the password change dialog to close", [&] { return !IsWindow(change); });

    // A second change replaces the setting file that the first one wrote.
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(kCmdChangeLanguage, 0), 0);
    const HWND again = WaitForDialogWith(main, kCzechRadio, "the language dialog, a second time");
    if (!Checked(again, kPolishRadio)) {
        Fail("the language dialog does not check Polish");
    }
    Click(again, kCzechRadio);
    Click(again, IDOK);
    WaitUntil("the Czech title", [&] { return TextOf(main) == L"Varnel CZ"; });
    WaitUntil("the language dialog to close", [&] { return !IsWindow(again); });
    if (ReadFileBytes(options.folder + L"\\korvan.ini") != std::string("L\0A\0N\0G\0_\0C\0Z\0E\0C\0H\0", 20)) {
        Fail("korvan.ini does not hold exactly LANG_CZECH in UTF-16 after the second change");
    }
    Say("switched again, to Czech: korvan.ini holds LANG_CZECH");

    CloseAndAnswerYes(main, L"Varnel CZ");
    CheckFoundTheSimulatedGateway(options);
}

// A message box of the tool shown before the main window: a dialog with the message box's text control.
HWND WaitForStartMessage() {
    return WaitFor<HWND>(
        "the start-up message",
        [] {
            for (HWND window : ToolWindows()) {
                if (ClassOf(window) == L"#32770" && GetDlgItem(window, 0xFFFF) != nullptr &&
                    GetDlgItem(window, IDOK) != nullptr) {
                    return std::optional<HWND>(window);
                }
            }
            return std::optional<HWND>();
        },
        kStartLimitMs);
}

void RunStartWithMessage(const Options& options) {
    DeleteFileW((options.folder + L"\\korvan.ini").c_str());
    Start(options);
    const HWND box = WaitForStartMessage();
    const std::wstring text = TextOf(GetDlgItem(box, 0xFFFF));
    if (text.rfind(options.expectMessage, 0) != 0) {
        Fail("the start-up message reads \"" + Narrow(text) + "\"");
    }
    Say("start-up message \"" + Narrow(text) + "\" titled \"" + Narrow(TextOf(box)) + "\"");
    Click(box, IDOK);
    if (options.expectExit) {
        if (WaitForSingleObject(g_process.hProcess, kStepLimitMs) != WAIT_OBJECT_0) {
            Fail("the tool did not end after the message");
        }
        DWORD code = 0;
        GetExitCodeProcess(g_process.hProcess, &code);
        if (code != *options.expectExit) {
            Fail("the tool ended with code " + std::to_string(code));
        }
        Say("the tool ended with code " + std::to_string(code));
        return;
    }
    const HWND main = WaitForMainWindow();
    Say("main window \"" + Narrow(TextOf(main)) + "\" opened after the message");
    CloseAndAnswerYes(main, TextOf(main));
}

void RunStartOnly(const Options& options) {
    const std::wstring settingPath = options.folder + L"\\korvan.ini";
    DeleteFileW(settingPath.c_str());
    if (!options.setting.empty()) {
        // As the tool writes it: UTF-16 little-endian, no byte-order mark, no line end.
        std::ofstream out(std::filesystem::path(settingPath), std::ios::binary);
        out.write(reinterpret_cast<const char*>(options.setting.data()),
                  static_cast<std::streamsize>(options.setting.size() * sizeof(wchar_t)));
    }
    Start(options);
    const HWND main = WaitForMainWindow();
    if (TextOf(main) != options.expectTitle) {
        Fail("the tool started as \"" + Narrow(TextOf(main)) + "\", expected \"" +
             Narrow(options.expectTitle) + "\"");
    }
    Say("started as \"" + Narrow(options.expectTitle) + "\"");
    if (!options.expectNumber.empty()) {
        const std::wstring shown = TextOf(GetDlgItem(VisiblePage(main), kFirstIncomingNumber));
        if (shown != options.expectNumber) {
            Fail("page 0 shows \"" + Narrow(shown) + "\" as its first number, expected \"" +
                 Narrow(options.expectNumber) + "\"");
        }
        Say("the opened file's first number is shown");
    }
    if (options.readPassword) {
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(kCmdReadDevice, 0), 0);
        const HWND entry = WaitForDialogWith(main, kPasswordEdit, "the password entry dialog");
        SetDlgItemTextW(entry, kPasswordEdit, options.readPassword->c_str());
        Click(entry, IDOK);
        ExpectMessageAndClose(main, options.expectTitle, L"Configuration was read from \"Korvan\"");
        Say("the configuration was read");
    }
    ShowSecondTab(main);
    const std::wstring language = options.expectTitle.substr(options.expectTitle.size() - 2);
    SaveScreenshot(options, L"page1-" + language, {main});
    if (options.morePages) {
        SavePages7To9(options, main, L"-" + language);
    }
    CloseAndAnswerYes(main, options.expectTitle);
}

// A dialog owned by the main window that has a control of this id and class.
HWND WaitForOwnedDialog(const std::string& what, HWND main, int controlId, const wchar_t* controlClass) {
    return WaitFor<HWND>(what, [&] {
        for (HWND window : ToolWindows()) {
            const HWND item = GetDlgItem(window, controlId);
            if (ClassOf(window) == L"#32770" && GetWindow(window, GW_OWNER) == main && item != nullptr &&
                ClassOf(item) == controlClass) {
                return std::optional<HWND>(window);
            }
        }
        return std::optional<HWND>();
    });
}

// Version, Diagnostics and Replace SIM card from the menu over the simulated gateway, whose password
// is empty: the About window, the password entry, the diagnostics values and the SIM card stages.
void RunServiceTour(const Options& options) {
    constexpr int kCmdVersion = 40007;
    constexpr int kCmdReplaceSim = 40008;
    constexpr int kCmdDiagnostics = 40009;
    DeleteFileW((options.folder + L"\\korvan.ini").c_str());
    Start(options);
    const HWND main = WaitForMainWindow();

    PostMessageW(main, WM_COMMAND, MAKEWPARAM(kCmdVersion, 0), 0);
    const HWND about = WaitForOwnedDialog("the About window", main, 1004, L"Static");
    const std::wstring lines = TextOf(GetDlgItem(about, 1004));
    if (lines.rfind(L"Program version: 1.08f\r\nFirmware version: ", 0) != 0 &&
        lines.rfind(L"Program version: 1.08f\nFirmware version: ", 0) != 0) {
        Fail("the About window reads \"" + Narrow(lines) + "\"");
    }
    Say("About window: \"" + Narrow(lines) + "\"");
    SaveScreenshot(options, L"about-menu", {about});
    Click(about, IDOK);
    WaitUntil("the About window to close", [&] { return !IsWindow(about); });

    PostMessageW(main, WM_COMMAND, MAKEWPARAM(kCmdDiagnostics, 0), 0);
    const HWND password = WaitForOwnedDialog("the password entry", main, 1001, L"Edit");
    Click(password, IDOK);
    const HWND diagnostics = WaitForOwnedDialog("the diagnostics window", main, 1001, L"Static");
    WaitUntil("the diagnostics values", [&] { return !TextOf(GetDlgItem(diagnostics, 1001)).empty(); });
    Say("diagnostics values shown: \"" + Narrow(TextOf(GetDlgItem(diagnostics, 1001))) + "\"");
    SaveScreenshot(options, L"diagnostics-menu", {diagnostics});
    Click(diagnostics, 1000);
    WaitUntil("the diagnostics window to close", [&] { return !IsWindow(diagnostics); });

    PostMessageW(main, WM_COMMAND, MAKEWPARAM(kCmdReplaceSim, 0), 0);
    const HWND sim = WaitFor<HWND>("the SIM card window", [&] {
        for (HWND window : ToolWindows()) {
            if (ClassOf(window) == L"#32770" && GetWindow(window, GW_OWNER) == main &&
                GetDlgItem(window, 1004) != nullptr && GetDlgItem(window, 1000) != nullptr &&
                GetDlgItem(window, 1001) == nullptr) {
                return std::optional<HWND>(window);
            }
        }
        return std::optional<HWND>();
    });
    WaitUntil("the SIM card stage 2", [&] { return TextOf(GetDlgItem(sim, 1000)) == L"OK"; });
    SaveScreenshot(options, L"sim-stage2-menu", {sim});
    Click(sim, 1000);
    WaitUntil("the new card read", [&] { return TextOf(GetDlgItem(sim, 1004)) == L"SIM card read"; });
    Say("SIM card window: signed off, card changed, new card read");
    Click(sim, 1000);
    WaitUntil("the SIM card window to close", [&] { return !IsWindow(sim); });

    CloseAndAnswerYes(main, TextOf(main));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    std::vector<std::wstring> positional;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--screenshots" && i + 1 < argc) {
            options.screenshots = argv[++i];
        } else if (arg == L"--expect-title" && i + 1 < argc) {
            options.expectTitle = argv[++i];
        } else if (arg == L"--setting" && i + 1 < argc) {
            options.setting = argv[++i];
        } else if (arg == L"--expect-message" && i + 1 < argc) {
            options.expectMessage = argv[++i];
        } else if (arg == L"--expect-exit" && i + 1 < argc) {
            options.expectExit = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10));
        } else if (arg == L"--launcher") {
            options.launcher = true;
        } else if (arg == L"--argument" && i + 1 < argc) {
            options.arguments.emplace_back(argv[++i]);
        } else if (arg == L"--expect-number" && i + 1 < argc) {
            options.expectNumber = argv[++i];
        } else if (arg == L"--more-pages") {
            options.morePages = true;
        } else if (arg == L"--service-tour") {
            options.serviceTour = true;
        } else if (arg == L"--read-with-password" && i + 1 < argc) {
            options.readPassword = argv[++i];
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        std::fprintf(
            stderr,
            "usage: korvan_smoke_driver <korvan.exe> <working folder> [--screenshots <folder>] "
            "[--expect-title <title> [--setting <key>] [--more-pages]] "
            "[--expect-message <text> [--expect-exit <code>]] [--launcher] [--argument <text>]... "
            "[--expect-number <text>]\n");
        return 2;
    }
    options.exe = positional[0];
    options.folder = positional[1];
    if (options.serviceTour) {
        RunServiceTour(options);
    } else if (!options.expectMessage.empty()) {
        RunStartWithMessage(options);
    } else if (options.expectTitle.empty()) {
        RunFullTour(options);
    } else {
        RunStartOnly(options);
    }
    Say("passed");
    return 0;
}
