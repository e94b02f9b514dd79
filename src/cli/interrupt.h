#pragma once

// Ctrl+C during a command that must not simply end (a firmware upload, which would leave the
// gateway waiting for the rest of the image with nothing said on the terminal): while an
// InterruptGuard lives, SIGINT only raises a flag that the command polls, so it can cancel the
// conversation and report the cancel as the window does. The handler that was there before comes
// back when the guard ends, so Ctrl+C anywhere else ends the program as usual.

#include <csignal>

namespace korvan::cli {

class InterruptGuard {
  public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // True once SIGINT has come while this guard lived.
    bool Interrupted() const;
    // True while a guard lives (tests wait for it before they send SIGINT).
    static bool Armed();

  private:
    void (*previous_)(int) = SIG_DFL;
};

}  // namespace korvan::cli
