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

// The language setting file is named relative to the current folder ("korvan.ini"): a file of such
// a name is replaced as well as one named in full, again and again.
TEST(AtomicFileWindows, ReplacesAFileNamedRelativeToTheCurrentFolder) {
    const fs::path dir = fs::temp_directory_path() / ("korvan-relative-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const AtomicWriteResult first = Save("korvan.ini", "LANG_RUSSIAN");
    const AtomicWriteResult second = Save("korvan.ini", "LANG_POLISH");
    const AtomicWriteResult third = Save(fs::path("sub") / ".." / "korvan.ini", "LANG_CZECH");
    const std::string held = Read(dir / "korvan.ini");
    const auto files = std::distance(fs::directory_iterator(dir), fs::directory_iterator{});
    fs::current_path(before);
    EXPECT_EQ(first, AtomicWriteResult::kOk);
    EXPECT_EQ(second, AtomicWriteResult::kOk);
    EXPECT_EQ(third, AtomicWriteResult::kOk);
    EXPECT_EQ(held, "LANG_CZECH");
    EXPECT_EQ(files, 2) << "the file and the folder \"sub\", no temporary file";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace korvan
