#include "cli/interrupt.h"

#include <atomic>

namespace korvan::cli {
namespace {

// Lock-free atomics are safe both in a signal handler and between threads (on Windows the
// handler runs on a thread of its own; on Linux on whichever thread the signal reaches).
std::atomic<bool> interrupted{false};
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int /*signal*/) {
    interrupted.store(true);
    // Some C libraries put the default back before calling the handler; a second Ctrl+C then ends
    // the program, which is what a user pressing it again expects.
}

}  // namespace

InterruptGuard::InterruptGuard() {
    interrupted.store(false);
    previous_ = std::signal(SIGINT, OnInterrupt);
    if (previous_ == SIG_ERR) {
        previous_ = SIG_DFL;
    } else if (previous_ == SIG_IGN) {
        std::signal(SIGINT, SIG_IGN);  // started with SIGINT ignored (nohup, a background job): so it stays
    }
    armed.store(true);
}

InterruptGuard::~InterruptGuard() {
    armed.store(false);
    std::signal(SIGINT, previous_);
}

bool InterruptGuard::Interrupted() const {
    return interrupted.load();
}

bool InterruptGuard::Armed() {
    return armed.load();
}

}  // namespace korvan::cli
