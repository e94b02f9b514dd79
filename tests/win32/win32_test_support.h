#pragma once

// Helpers of the Windows front end's tests: a procedure that records what the host sends it, windows
// built from templates, message pumping with a bound, and a template with one control of each class.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_dialog_host.h"
#include "platform/win32/win32_ui_services.h"
#include "ui/dialog_procedure.h"
#include "ui/templates/template_types.h"

namespace korvan::test {

// Processes the thread's messages until `done` holds or `limit` has passed; returns done(). The
// limit only keeps a broken test from hanging: a passing test never waits for it.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
// Processes the messages already queued.
void PumpPending();

struct Event {
    enum Kind { kInit, kCommand, kNotify, kTimer, kClose, kDeviceChange, kDestroy } kind;
    int id = 0;
    int code = 0;
    friend bool operator==(const Event&, const Event&) = default;
};

class RecordingProcedure : public DialogProcedure {
  public:
    bool OnInit(DialogHost& host) override;
    bool OnCommand(int controlId, int notifyCode) override;
    bool OnNotify(int controlId, int notifyCode) override;
    void OnTimer(int timerId) override;
    bool OnClose() override;
    bool OnDeviceChange() override;
    void OnDestroy() override;
    std::optional<std::uint32_t> BackgroundColour() const override { return colour; }

    // The commands received, in order.
    std::vector<Event> Commands() const;
    int Count(Event::Kind kind) const;

    DialogHost* host = nullptr;
    std::vector<Event> events;
    std::optional<std::uint32_t> colour;
    bool handleClose = false;
    std::function<void(DialogHost&)> onInit;
    std::function<void(DialogHost&)> onDestroy;
    std::function<void(DialogHost&, int)> onTimer;
};

// A modeless top-level window built from a template, destroyed with this object.
class TestWindow {
  public:
    TestWindow(Win32UiServices& services, const DialogTemplate& dialog, DialogProcedure& procedure);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Window() const { return window_; }
    Win32DialogHost& Host() const { return *Win32DialogHost::Of(window_); }
    HWND Item(int id) const { return GetDlgItem(window_, id); }

  private:
    HWND window_ = nullptr;
};

// Ids of EveryControlTemplate().
enum EveryControl {
    kLabel = 10,
    kFlag = 11,
    kGroup = 12,
    kPush = 13,
    kCheck = 14,
    kRadioA1 = 15,
    kRadioA2 = 16,
    kRadioB1 = 17,
    kEdit = 20,
    kDigitsDisabled = 21,
    kHiddenEdit = 22,
    kUpper = 23,
    kCombo = 30,
    kList = 31,
    kTabs = 40,
    kTime = 50,
    kBuddy = 60,
    kSpin = 61,
    kProgress = 70,
};
const DialogTemplate& EveryControlTemplate();

// The process's module, which carries the icon and flag resources.
HINSTANCE Instance();

// Waits on another thread for a visible window of this process that `match` accepts, then acts on
// it. Gives up after a bound so that a dialog that never appears fails the test instead of hanging
// it.
class WindowWatcher {
  public:
    WindowWatcher(std::function<bool(HWND)> match, std::function<void(HWND)> act)
        : thread_([this, match = std::move(match), act = std::move(act)] {
              const ULONGLONG deadline = GetTickCount64() + 10000;
              while (GetTickCount64() < deadline) {
                  if (HWND found = Find(match)) {
                      act(found);
                      found_ = true;
                      return;
                  }
                  Sleep(10);
              }
          }) {}
    ~WindowWatcher() { Join(); }
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;
    // Waits for the watcher to end, then says whether it found a window and acted on it. Waiting
    // matters: the window's effect (a file saved, a box closed) can be seen before the watcher has
    // returned from acting, and what it noted while acting is only complete once it has.
    bool Found() {
        Join();
        return found_;
    }

    // The first visible top-level window of this process that `match` accepts, or nullptr.
    static HWND Find(const std::function<bool(HWND)>& match);

  private:
    void Join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    std::atomic<bool> found_{false};
    std::thread thread_;
};

// The text and class of a window.
std::wstring TextOf(HWND window);
std::wstring ClassOf(HWND window);

// Real input as the system delivers it to a control: a click of the left button at a point of its
// client area, and a character typed, posted to the control's own window procedure.
void PostClick(HWND control, POINT at);
void PostKey(HWND control, wchar_t character);
// A key pressed and released on the control that has the focus, as the system posts it (a system
// key, with Alt or F10, as WM_SYSKEYDOWN and WM_SYSKEYUP).
void PostKeyPress(HWND control, UINT virtualKey);
// Ctrl+V on an edit with `text` on the clipboard: the character the message loop makes of the keys,
// which the edit turns into its paste.
bool PostPaste(HWND edit, const std::wstring& text);
// Chooses item `index` of a drop-down list with the mouse: a click opens the list, a click on the
// item chooses it.
bool ChooseWithMouse(HWND comboBox, int index);
// Processes the thread's messages as a dialog's message loop does (keyboard navigation included)
// until `done` holds or the bound has passed; returns done().
bool PumpDialogUntil(HWND dialog, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

}  // namespace korvan::test
