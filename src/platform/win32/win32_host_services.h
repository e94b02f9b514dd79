#pragma once

#include <windows.h>

namespace korvan {

// What a window's host needs of the services that create it: the services track the main window
// and the wait cursor, and every host answers for them.
class Win32HostServices {
  public:
    virtual ~Win32HostServices() = default;
    // True while the wait cursor is asked for: the tool's windows answer WM_SETCURSOR with it.
    virtual bool WaitCursorShown() const = 0;
    // The tool's main window (the modal dialog run without owner) has been created, or nullptr
    // once it has gone.
    virtual void SetMainWindow(HWND window) = 0;
};

}  // namespace korvan
