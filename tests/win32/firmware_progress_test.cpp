// The firmware progress window on Win32 controls: the bar and the percentage move with the upload,
// Cancel and the close box end it with the cancel result, Escape is ignored.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>

#include "ops/firmware.h"
#include "ui/firmware_progress_dialog.h"
#include "ui/templates/firmware_templates.h"
#include "win32_test_support.h"

namespace korvan {
namespace {

using test::Instance;

// An upload whose progress the test sets; `onPoll` runs on the window's thread at each tick.
struct ScriptedJob : UploadJob {
    int percent = 40;
    int cancels = 0;
    int polls = 0;
    std::function<void()> onPoll;
    int Percent() const override { return percent; }
    bool Finished() const override {
        ++const_cast<ScriptedJob*>(this)->polls;
        if (onPoll) {
            onPoll();
        }
        return false;
    }
    int ExitCode() const override { return 0; }
    void Cancel() override { ++cancels; }
};

// The progress window of this thread (the one with a progress bar as control 1000).
HWND ProgressWindow() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t name[64] = {};
            HWND bar = GetDlgItem(window, kFirmwareProgressBarId);
            if (bar != nullptr && GetClassNameW(bar, name, 64) > 0 && std::wstring(name) == PROGRESS_CLASSW) {
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring ItemText(HWND window, int id) {
    wchar_t text[64] = {};
    GetDlgItemTextW(window, id, text, 64);
    return text;
}

TEST(Win32FirmwareProgress, ShowsThePercentageAndCancelEndsIt) {
    Win32UiServices services(Instance());
    ScriptedJob job;
    FirmwareProgressDialog procedure(job);
    std::wstring textAtSecondTick;
    LRESULT positionAtSecondTick = -1;
    bool stillOpenAfterEscape = false;
    job.onPoll = [&] {
        if (job.polls != 2) {
            return;  // the first tick shows the percentage; look at the second
        }
        HWND window = ProgressWindow();
        ASSERT_NE(window, nullptr);
        positionAtSecondTick = SendDlgItemMessageW(window, kFirmwareProgressBarId, PBM_GETPOS, 0, 0);
        textAtSecondTick = ItemText(window, kFirmwarePercentTextId);
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);  // the Escape key
        stillOpenAfterEscape = IsWindow(window) && IsWindowVisible(window);
        SendDlgItemMessageW(window, kFirmwareCancelId, BM_CLICK, 0, 0);
    };
    EXPECT_EQ(services.RunModalDialog(nullptr, FirmwareProgressTemplate(), procedure), kUploadCancelled);
    EXPECT_EQ(positionAtSecondTick, 40);
    EXPECT_EQ(textAtSecondTick, L"40 %");
    EXPECT_TRUE(stillOpenAfterEscape);
    EXPECT_EQ(job.cancels, 1);
}

TEST(Win32FirmwareProgress, TheCloseBoxCancels) {
    Win32UiServices services(Instance());
    ScriptedJob job;
    FirmwareProgressDialog procedure(job);
    job.onPoll = [&] { PostMessageW(ProgressWindow(), WM_CLOSE, 0, 0); };
    EXPECT_EQ(services.RunModalDialog(nullptr, FirmwareProgressTemplate(), procedure), kUploadCancelled);
    EXPECT_EQ(job.cancels, 1);
}

}  // namespace
}  // namespace korvan
