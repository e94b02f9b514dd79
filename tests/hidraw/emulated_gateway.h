#pragma once

// An emulated gateway on USB for tests of the real Linux path: a umockdev test bed describes the
// USB device, its interface, the HID device and its hidraw node to libudev, and an ioctl handler
// plays the node, with the gateway simulator behind it. The test process must run under umockdev's
// preload (LD_PRELOAD=libumockdev-preload.so.0); tests skip where it is not active.
//
// The node is a link to a raw pty slave whose master the rig holds: one byte waits on the master
// side per queued input report, so poll() (which the preload does not wrap) sees the node readable
// exactly when a report waits, and closing the master at unplug gives POLLHUP as the kernel's
// hidraw does. Reads, writes and ioctls on the node reach the handler through the preload.
//
// Differences from the kernel to keep in mind: the emulated node has one input queue for all its
// handles, and the preload serialises the calls on one descriptor, so a read that blocks in the
// handler holds up a write on the same descriptor.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/hid_device.h"
#include "sim/gateway_simulator.h"

namespace korvan::hidraw_test {

// True when this process runs under umockdev's preload, so a test bed can be set up.
bool PreloadActive();

// True where the rig must run: in CI (CI set to "true"), whose scripts install umockdev, a missing
// preload is a failure, not a reason to skip.
bool RigRequired();

}  // namespace korvan::hidraw_test

// Opens a test that needs the emulated gateway: fails in CI and skips elsewhere when umockdev's
// preload is missing, saying what is missing.
#define KORVAN_NEED_EMULATED_GATEWAY()                                                                     \
    do {                                                                                                  \
        if (!::korvan::hidraw_test::PreloadActive()) {                                                    \
            const char* why = "not running under umockdev's preload (LD_PRELOAD=libumockdev-preload.so.0, " \
                              "package umockdev): the emulated gateway at /dev/hidraw0 cannot be set up"; \
            if (::korvan::hidraw_test::RigRequired()) {                                                   \
                FAIL() << why;                                                                            \
            }                                                                                             \
            GTEST_SKIP() << why;                                                                          \
        }                                                                                                 \
    } while (false)

namespace korvan::hidraw_test {

// The umockdev test bed: sets UMOCKDEV_DIR for this process and its children while it lives.
class Testbed {
  public:
    Testbed();
    ~Testbed();
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    struct Impl;
    Impl& impl() { return *impl_; }
    std::string RootDir() const;

  private:
    std::unique_ptr<Impl> impl_;
};

// One gateway on the test bed's USB bus `number` (0: /dev/hidraw0 under 1-1, 1: /dev/hidraw1
// under 1-2, ...). Constructed unplugged.
class EmulatedGateway {
  public:
    EmulatedGateway(Testbed& testbed, GatewaySimulatorOptions options, int number = 0);
    ~EmulatedGateway();  // unplugs
    EmulatedGateway(const EmulatedGateway&) = delete;
    EmulatedGateway& operator=(const EmulatedGateway&) = delete;

    // Describes the devices (an "add" uevent each) and makes the node.
    void Plug();
    // As a pulled cable: "remove" uevents, the devices and node gone, open handles hung up, a read
    // waiting in the node and every later transfer failed with ENODEV.
    void Unplug();
    bool Plugged() const;

    // Unplugs the gateway when the `count`-th written report (counted from 1 after this call) of
    // command `command` arrives; that report is not delivered. 0 disables.
    void UnplugAtRequest(std::uint8_t command, std::uint32_t count);
    // Unplugs the gateway right after it has sent its `count`-th answer (counted from 1 after this
    // call), as in the middle of the read stream. 0 disables.
    void UnplugAfterAnswers(std::uint32_t count);
    // Every written report, in order (byte 0 the report id), for tests that look at the wire.
    std::function<void(const Report&)> onWrite;

    // Puts another gateway behind the node from the next Plug() on, instead of the simulator (a
    // recorded conversation): `open` gives the gateway's side of the node for each plug-in.
    void ServeWith(std::function<std::unique_ptr<HidDevice>()> open);

    // Makes the node refuse to open (mode 000) or open again.
    void SetNodeAccessible(bool accessible);

    std::string NodePath() const;
    GatewaySimulator& Simulator() { return *simulator_; }
    std::shared_ptr<GatewaySimulator> SharedSimulator() { return simulator_; }
    // Reports written to the node since the rig started (all handles).
    std::uint64_t ReportsWritten() const;

    struct Impl;

  private:
    std::shared_ptr<GatewaySimulator> simulator_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvan::hidraw_test
