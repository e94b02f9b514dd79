// Runs a command with the emulated gateway plugged in at /dev/hidraw0 (the simulator behind the
// node), for programs that are not tests themselves: the Windows build under wine reads the node
// through wine's HID bus. The command inherits the test bed (UMOCKDEV_DIR) and umockdev's preload;
// the host exits with the command's status, or 125 when the gateway cannot be set up.
//
//   LD_PRELOAD=libumockdev-preload.so.0 hidraw_gateway_host [--password TEXT] [--latency-ms N] -- COMMAND [ARG...]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "emulated_gateway.h"

extern char** environ;

int main(int argc, char** argv) {
    using namespace korvan;
    GatewaySimulatorOptions options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--password" && i + 1 < argc) {
            options.password = argv[++i];
        } else if (arg == "--latency-ms" && i + 1 < argc) {
            options.latency = std::chrono::milliseconds(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "hidraw_gateway_host: unknown option \"%s\"\n", arg.c_str());
            return 125;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: hidraw_gateway_host [--password TEXT] [--latency-ms N] -- COMMAND [ARG...]\n");
        return 125;
    }
    if (!hidraw_test::PreloadActive()) {
        std::fprintf(stderr,
                     "hidraw_gateway_host: run under umockdev's preload (LD_PRELOAD=libumockdev-preload.so.0)\n");
        return 125;
    }
    try {
        hidraw_test::Testbed testbed;
        hidraw_test::EmulatedGateway gateway(testbed, options);
        gateway.Plug();
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, argv[i], nullptr, nullptr, argv + i, environ);
        if (spawned != 0) {
            std::fprintf(stderr, "hidraw_gateway_host: cannot start %s: %s\n", argv[i], std::strerror(spawned));
            return 125;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
        }
        std::fprintf(stderr, "hidraw_gateway_host: %llu reports written to the gateway\n",
                     static_cast<unsigned long long>(gateway.ReportsWritten()));
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hidraw_gateway_host: %s\n", e.what());
        return 125;
    }
}
