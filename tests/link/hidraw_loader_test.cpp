// The USB back end module is found next to the executable, and a missing one is reported while the
// tool goes on without USB.

#include <gtest/gtest.h>

#include <string>

#include "platform/hidapi/hidraw_loader.h"

namespace korvan {
namespace {

TEST(HidrawLoader, LoadsTheModuleNextToTheExecutable) {
    const HidrawBackEnd usb = LoadHidrawBackEnd(std::string(KORVAN_HIDRAW_MODULE_DIR) + "/korvan");
    EXPECT_EQ(usb.error, "");
    ASSERT_NE(usb.enumerator, nullptr);
    // Without hidraw devices the list may be empty, but hidapi runs: the list can be obtained.
    EXPECT_TRUE(usb.enumerator->Enumerate().has_value());
    EXPECT_NE(usb.enumerator->Open("/nonexistent/hidraw").error, HidOpenError::kNone);
}

TEST(HidrawLoader, AMissingModuleIsReportedAndNothingCanBeOpened) {
    const HidrawBackEnd usb = LoadHidrawBackEnd("/nonexistent/bin/korvan");
    EXPECT_NE(usb.error.find("cannot load the USB back end korvan-hidraw.so"), std::string::npos) << usb.error;
    EXPECT_NE(usb.error.find("/nonexistent/bin/../lib/korvan/korvan-hidraw.so"), std::string::npos) << usb.error;
    ASSERT_NE(usb.enumerator, nullptr);
    EXPECT_FALSE(usb.enumerator->Enumerate().has_value());
    const HidOpenResult open = usb.enumerator->Open("/dev/hidraw0");
    EXPECT_EQ(open.error, HidOpenError::kFailed);
    EXPECT_EQ(open.device, nullptr);
}

}  // namespace
}  // namespace korvan
