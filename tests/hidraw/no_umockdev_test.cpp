// Built where umockdev's development files are missing: says why the real USB path was not tested.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

TEST(HidrawPath, NeedsUmockdev) {
    // CI's scripts install umockdev, so there its absence is a failure, not a reason to skip.
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string_view(ci) == "true") {
        FAIL() << "umockdev is not installed (Debian packages umockdev and libumockdev-dev, "
                  "installed by scripts/deps.sh core)";
    }
    GTEST_SKIP() << "umockdev is not installed (Debian packages umockdev and libumockdev-dev, "
                    "installed by scripts/deps.sh core): the emulated gateway at /dev/hidraw0 cannot be set up";
}
