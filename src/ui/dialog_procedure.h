#pragma once

#include <cstdint>
#include <optional>

namespace korvan {

class DialogHost;

// The logic of one window (the main window, a page, a modal dialog), answering as its Win32 dialog
// procedure would. The host calls OnInit once when the window and its controls exist, then the other
// handlers as events arrive, and OnDestroy last; the host given to OnInit stays valid until OnDestroy
// has returned. A handler returns true when it handled the event (TRUE of the dialog procedure).
class DialogProcedure {
  public:
    virtual ~DialogProcedure() = default;

    // WM_INITDIALOG. Returns true to let the host give the focus to the first control.
    virtual bool OnInit(DialogHost& host) = 0;
    // WM_COMMAND: a control's notification, a menu command (notifyCode kMenuCommand) or a command
    // the window sent itself.
    virtual bool OnCommand(int /*controlId*/, int /*notifyCode*/) { return false; }
    // WM_NOTIFY, e.g. kTcnSelChange from a tab control.
    virtual bool OnNotify(int /*controlId*/, int /*notifyCode*/) { return false; }
    // WM_TIMER.
    virtual void OnTimer(int /*timerId*/) {}
    // WM_CLOSE (the close box). When it returns false the host sends OnCommand(kIdCancel, kBnClicked),
    // as the default dialog handling does.
    virtual bool OnClose() { return false; }
    // WM_DEVICECHANGE, whatever its event type (only the main window receives it).
    virtual bool OnDeviceChange() { return false; }
    // WM_DESTROY: the controls still hold their values and can be read.
    virtual void OnDestroy() {}

    // The colour of the window's and its static controls' background (WM_CTLCOLORDLG, -BTN,
    // -STATIC), as 0xRRGGBB; nothing for the system's default.
    virtual std::optional<std::uint32_t> BackgroundColour() const { return std::nullopt; }
};

}  // namespace korvan
