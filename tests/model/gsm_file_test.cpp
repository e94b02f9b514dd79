/*
 * Checks loading and saving whole configuration files. A file of kImageSize bytes loads and saves
 * back byte for byte. A legacy file of kLegacyImageSize bytes loads with the tail zeroed. Other
 * sizes, missing paths and non-regular files are refused with the image left as it was. A save
 * either replaces the target completely or, when the write fails, keeps the previous file, with no
 * temporary left in the folder. Each test works in its own temporary folder on bytes from a seeded
 * generator.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "model/defaults.h"
#include "model/gsm_file.h"
#include "model/records.h"
#include "named_pipe.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

class GsmFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("korvan-gsm-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    static std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A fixed seed gives the same bytes on every run, and each test uses its own seed. The cast
    // keeps the low byte of each 32-bit draw.
    static std::vector<std::uint8_t> Arbitrary(std::size_t n, unsigned seed) {
        std::mt19937 rng(seed);
        std::vector<std::uint8_t> v(n);
        for (auto& b : v)
            b = static_cast<std::uint8_t>(rng());
        return v;
    }

    fs::path dir;
};

TEST_F(GsmFile, ArbitraryFullImageRoundTripsByteForByte) {
    const auto bytes = Arbitrary(kImageSize, 1);
    ConfigImage img;
    ASSERT_EQ(LoadGsmFile(WriteBytes("in.gsm", bytes), img), FileResult::Ok);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), img.Data().begin()));
    const fs::path out = dir / "out.gsm";
    ASSERT_EQ(SaveGsmFile(out, img), FileResult::Ok);
    EXPECT_EQ(ReadBytes(out), bytes);  // the reserved tail included
}

TEST_F(GsmFile, LegacyFileZeroesTheTail) {
    const auto bytes = Arbitrary(kLegacyImageSize, 2);
    ConfigImage img;
    // Pre-filling with 0xAA means a zero in the tail can only come from the load itself.
    std::fill(img.Data().begin(), img.Data().end(), 0xAA);
    ASSERT_EQ(LoadGsmFile(WriteBytes("old.gsm", bytes), img), FileResult::Ok);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), img.Data().begin()));
    for (std::size_t i = kLegacyImageSize; i < kImageSize; ++i)
        ASSERT_EQ(img.Data()[i], 0) << i;
    // The last Tavrel action keeps its first 33 bytes (8159..8191) and loses the rest.
    EXPECT_EQ(TavrelAction(img, 9).ringAction().Get(), bytes[8159]);
}

TEST_F(GsmFile, OtherSizesAreRefusedAndLeaveTheImage) {
    ConfigImage img;
    // Defaults, rather than a blank image, mean a refused load that cleared the image would not
    // compare equal to before.
    ResetToDefaults(img);
    const ConfigImage before = img;
    // 0 and the sizes one byte on either side of 8192 and 12288 are each refused.
    for (std::size_t size : {0u, 8191u, 8193u, 12287u, 12289u}) {
        EXPECT_EQ(LoadGsmFile(WriteBytes("bad.gsm", Arbitrary(size, 3)), img), FileResult::BadSize) << size;
        EXPECT_EQ(img, before) << size;
    }
    EXPECT_EQ(LoadGsmFile(dir / "missing.gsm", img), FileResult::CannotOpen);
    EXPECT_EQ(img, before);
}

// Only a regular file is a configuration. A named pipe without a writer would hold the open for
// good, and a device such as /dev/zero never ends: both are refused before anything is read.
TEST_F(GsmFile, AnythingButARegularFileIsRefusedWithoutWaiting) {
    ConfigImage img;
    ResetToDefaults(img);
    const ConfigImage before = img;
    test::NamedPipe pipe(dir / "pipe.gsm");
    ASSERT_TRUE(pipe.Made());
    // The temporary folder, the named pipe and /dev/zero are three paths that are not regular
    // files.
    for (const std::filesystem::path& path : {dir, pipe.Path(), std::filesystem::path("/dev/zero")}) {
        EXPECT_EQ(LoadGsmFile(path, img), FileResult::NotRegular) << path;
    }
    EXPECT_FALSE(pipe.Rescued());
    EXPECT_EQ(img, before);
}

TEST_F(GsmFile, FailedWriteKeepsThePreviousFileAndLeavesNoTemporary) {
    const fs::path target = dir / "config.gsm";
    const auto previous = Arbitrary(kImageSize, 4);
    WriteBytes("config.gsm", previous);

    ConfigImage img;
    ResetToDefaults(img);
    // The disk fills up halfway through the write.
    const FileWriteFn halfWrite = [](const void* data, std::size_t size, std::FILE* f) {
        return std::fwrite(data, 1, size / 2, f);
    };
    EXPECT_EQ(SaveGsmFile(target, img, halfWrite), FileResult::WriteFailed);
    EXPECT_EQ(ReadBytes(target), previous);
    // A single entry means config.gsm remains and no temporary was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);

    // A successful save replaces it completely.
    ASSERT_EQ(SaveGsmFile(target, img), FileResult::Ok);
    const auto saved = ReadBytes(target);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), img.Data().begin(), img.Data().end()));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

TEST_F(GsmFile, UnwritableTargetsFail) {
    ConfigImage img;
    // A missing parent folder gives CannotOpen, while an existing folder at the target gives
    // WriteFailed. That folder stays, and it is still the only entry.
    EXPECT_EQ(SaveGsmFile(dir / "no-such-folder" / "x.gsm", img), FileResult::CannotOpen);
    fs::create_directory(dir / "taken.gsm");  // a folder where the file should go
    EXPECT_EQ(SaveGsmFile(dir / "taken.gsm", img), FileResult::WriteFailed);
    EXPECT_TRUE(fs::is_directory(dir / "taken.gsm"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

}  // namespace
}  // namespace korvan
