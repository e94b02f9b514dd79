// Replacing files on Windows: the new bytes replace the old file in one step and the file keeps its
// attributes; no temporary file is left behind.

#include "model/atomic_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace korvan {
namespace {

namespace fs = std::filesystem;

AtomicWriteResult Save(const fs::path& path, const std::string& text) {
    return WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AtomicFileWindows, ReplacesTheFileAndKeepsItsAttributes) {
    const fs::path dir = fs::temp_directory_path() / ("korvan-atomic-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / "config.gsm";

    ASSERT_EQ(Save(target, "first"), AtomicWriteResult::kOk);
    EXPECT_EQ(Read(target), "first");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_EQ(Save(target, "second"), AtomicWriteResult::kOk);
    EXPECT_EQ(Read(target), "second");
    EXPECT_NE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);

    EXPECT_EQ(Save(dir / "no-such-folder" / "x.gsm", "x"), AtomicWriteResult::kCannotCreate);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace korvan
