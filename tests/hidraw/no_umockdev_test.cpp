// Built where umockdev's development files are missing: says why the real USB path was not tested.

#include <gtest/gtest.h>

TEST(HidrawPath, NeedsUmockdev) {
    GTEST_SKIP() << "umockdev is not installed (Debian packages umockdev and libumockdev-dev, "
                    "installed by scripts/deps.sh core): the emulated gateway at /dev/hidraw0 cannot be set up";
}
