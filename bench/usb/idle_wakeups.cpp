// How often an idle tool wakes up: the link's threads and the USB back end (the korvan-hidraw
// module, as the tool loads it) over 10 s with no gateway, and with the emulated gateway open and a
// read pending (as after an answer that never came). Counts the voluntary context switches of the
// link's and back end's threads from /proc. Prints figures; asserts nothing.

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "emulated_gateway.h"
#include "link/discovery.h"
#include "link/report_link.h"
#include "platform/hidapi/hidraw_loader.h"

namespace {

using namespace korvan;

std::set<long> Threads() {
    std::set<long> ids;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.') {
                ids.insert(std::atol(entry->d_name));
            }
        }
        ::closedir(dir);
    }
    return ids;
}

long long Switches(const std::set<long>& threads) {
    long long total = 0;
    for (long id : threads) {
        std::ifstream status("/proc/self/task/" + std::to_string(id) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                total += std::atoll(line.c_str() + 24);
            }
        }
    }
    return total;
}

// Wake-ups per second of the threads that appeared since `before` (the link's workers and what the
// back end starts), over `seconds`.
double WakeupsPerSecond(const std::set<long>& before, int seconds) {
    std::set<long> ours;
    for (long id : Threads()) {
        if (before.count(id) == 0) {
            ours.insert(id);
        }
    }
    const long long start = Switches(ours);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return static_cast<double>(Switches(ours) - start) / seconds;
}

}  // namespace

int main() {
    if (!hidraw_test::PreloadActive()) {
        std::fprintf(stderr, "idle_wakeups: run under umockdev's preload: LD_PRELOAD=libumockdev-preload.so.0 %s\n",
                     "idle_wakeups");
        return 2;
    }
    const int seconds = 10;
    hidraw_test::Testbed testbed;
    GatewaySimulatorOptions options;
    hidraw_test::EmulatedGateway gateway(testbed, options);
    HidrawBackEnd usb = LoadHidrawBackEnd(std::string(KORVAN_HIDRAW_MODULE_DIR) + "/korvan");
    if (!usb.error.empty()) {
        std::fprintf(stderr, "idle_wakeups: %s\n", usb.error.c_str());
        return 1;
    }

    {
        const std::set<long> before = Threads();
        ReportLink link;
        link.Start();
        std::ostringstream quiet;
        const bool found = ReopenGateway(link, *usb.enumerator, {&quiet, &quiet}).found;
        std::printf("no gateway:               found=%d  %.1f wake-ups/s over %d s\n", found ? 1 : 0,
                    WakeupsPerSecond(before, seconds), seconds);
    }

    gateway.Plug();
    {
        const std::set<long> before = Threads();
        ReportLink link;
        link.Start();
        std::ostringstream quiet;
        const bool found = ReopenGateway(link, *usb.enumerator, {&quiet, &quiet}).found;
        // A reply requested but never answered: the reader waits in the device from now on.
        link.BeginOperation();
        link.RequestReply();
        std::printf("gateway open, read pending: found=%d  %.1f wake-ups/s over %d s\n", found ? 1 : 0,
                    WakeupsPerSecond(before, seconds), seconds);
        link.EndOperation();
    }
    return 0;
}
