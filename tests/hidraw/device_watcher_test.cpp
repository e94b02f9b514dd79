// The Linux device watcher sees the emulated gateway come and go in /dev, as the tool watches it.

#include "platform/qt/device_watcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

#include "emulated_gateway.h"

namespace korvan::hidraw_test {
namespace {

TEST(HidrawDeviceWatcher, SeesTheGatewayUnpluggedAndPluggedAgain) {
    KORVAN_NEED_EMULATED_GATEWAY();
    int argc = 1;
    char name[] = "device_watcher_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    Testbed testbed;
    GatewaySimulatorOptions options;
    EmulatedGateway gateway(testbed, options);
    gateway.Plug();

    int notices = 0;
    DeviceWatcher watcher(QStringLiteral("/dev"), [&notices] { ++notices; }, 20);
    ASSERT_TRUE(watcher.Watching());
    // Bounds on a hang, not timings: the notice comes once the burst of changes is over.
    const auto waitForNotice = [&](int count) {
        QElapsedTimer clock;
        clock.start();
        while (notices < count && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return notices >= count;
    };

    gateway.Unplug();
    EXPECT_TRUE(waitForNotice(1)) << "no notice of the removal";
    gateway.Plug();
    EXPECT_TRUE(waitForNotice(2)) << "no notice of the new gateway";
}

}  // namespace
}  // namespace korvan::hidraw_test
