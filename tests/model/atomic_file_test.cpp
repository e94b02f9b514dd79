// Replacing files: permissions and symbolic links of the file replaced, and the syncs that make a
// save durable. The system calls fsync and rename are wrapped at link time (-Wl,--wrap) so the
// test sees the real calls the helper makes, in their order.

#include "model/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

// Each wrapped fsync or rename appends one line here. The mutex orders the wrappers' appends
// against the test's copy of the list. SetUp clears the list so a test sees only the calls made
// during its own body.
std::mutex callsMutex;
std::vector<std::string> calls;

void Note(std::string call) {
    std::lock_guard<std::mutex> lock(callsMutex);
    calls.push_back(std::move(call));
}

// Reads the /proc/self/fd link to turn a descriptor into the path it is open on. If the read
// fails, for example on a closed descriptor or with no /proc, it yields "?" so the fsync is still
// recorded.
std::string PathOfDescriptor(int fd) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec ? std::string("?") : path.string();
}

}  // namespace

extern "C" {
// With --wrap, the helper's calls to fsync and rename reach the __wrap_ functions, while __real_
// names the system call itself. Each wrapper records the call first and then returns the real
// result unchanged, so the helper behaves as it would unwrapped.
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);

int __wrap_fsync(int fd) {
    Note("fsync " + PathOfDescriptor(fd));
    return __real_fsync(fd);
}

int __wrap_rename(const char* from, const char* to) {
    Note(std::string("rename ") + from + " -> " + to);
    return __real_rename(from, to);
}
}

namespace korvan {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random suffix keeps concurrent runs out of each other's folders. canonical runs
        // after create_directories because it needs the folder to exist. It makes dir the resolved
        // path, which the recorded paths are compared with, since /proc reports resolved paths.
        dir = fs::temp_directory_path() / ("korvan-atomic-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        dir = fs::canonical(dir);
        std::lock_guard<std::mutex> lock(callsMutex);
        calls.clear();
    }
    void TearDown() override { fs::remove_all(dir); }

    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static AtomicWriteResult Save(const fs::path& path, const std::string& text) {
        return WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits. A regular file chmod-ed to 0644 therefore compares equal to 0644, not
    // 0100644.
    static mode_t ModeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_mode & 07777;
    }
    // directory_iterator does not descend, so a subfolder such as real/ counts as one entry.
    std::size_t EntriesInDir() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
    }

    fs::path dir;
};

TEST_F(AtomicFile, TheNewFileKeepsThePermissionsOfTheOneItReplaces) {
    const fs::path target = dir / "config.gsm";
    // 0444 is included because replacing a file by rename needs write access to the folder, not to
    // the file. Removing the target at the end of each pass makes every mode start from a fresh
    // file.
    for (const mode_t mode : {0600, 0640, 0644, 0755, 0444}) {
        Write(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_EQ(Save(target, "new"), AtomicWriteResult::kOk);
        EXPECT_EQ(ModeOf(target), mode) << std::oct << mode;
        EXPECT_EQ(Read(target), "new");
        fs::remove(target);
    }
    // A new file gets what the user's umask leaves of rw-rw-rw-, as any new file does.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_EQ(Save(target, "first"), AtomicWriteResult::kOk);
    EXPECT_EQ(ModeOf(target), 0666 & ~mask);
}

TEST_F(AtomicFile, ASymbolicLinkStaysAndTheFileItNamesIsReplaced) {
    fs::create_directory(dir / "real");
    Write(dir / "real" / "config.gsm", "old");
    // The relative target has to be resolved against the link's folder, not against the working
    // directory.
    fs::create_symlink(fs::path("real") / "config.gsm", dir / "link.gsm");  // relative to the link
    fs::create_symlink(dir / "link.gsm", dir / "second-link.gsm");          // a link to the link

    // Saving through second-link.gsm must follow both links down to real/config.gsm.
    ASSERT_EQ(Save(dir / "second-link.gsm", "new"), AtomicWriteResult::kOk);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.gsm")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "second-link.gsm")));
    EXPECT_EQ(Read(dir / "real" / "config.gsm"), "new");
    EXPECT_EQ(EntriesInDir(), 3u);  // real/, link.gsm, second-link.gsm: no temporary left
    // real/ holds only config.gsm, so no temporary was left beside the real file either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator{}), 1);
}

TEST_F(AtomicFile, TheNewFileIsSyncedBeforeTheRenameAndTheFolderAfterIt) {
    const fs::path target = dir / "korvan.ini";
    Write(target, "old");
    ASSERT_EQ(Save(target, "new"), AtomicWriteResult::kOk);

    std::vector<std::string> seen;
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        seen = calls;
    }
    // PrintToString puts the whole recorded list into the failure message.
    ASSERT_EQ(seen.size(), 3u) << ::testing::PrintToString(seen);
    const std::string prefix = "fsync " + target.string() + ".tmp";
    // rfind(prefix, 0) == 0 tests "starts with". Only the target path plus ".tmp" is fixed in the
    // temporary's name.
    EXPECT_EQ(seen[0].rfind(prefix, 0), 0u) << seen[0];  // the temporary file, with the new bytes
    // The rest of the first line is the temporary's full path. The rename must then move exactly
    // that file onto the target.
    const std::string temporary = seen[0].substr(std::string("fsync ").size());
    EXPECT_EQ(seen[1], "rename " + temporary + " -> " + target.string());
    // Syncing the folder after the rename is what makes the new directory entry durable.
    EXPECT_EQ(seen[2], "fsync " + dir.string());
    EXPECT_EQ(Read(target), "new");
}

}  // namespace
}  // namespace korvan
