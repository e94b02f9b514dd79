// A save that is killed at any point: the saving process is stopped with SIGKILL after a growing
// delay, again and again, while it replaces a .gsm file. Afterwards the file must hold either the
// earlier image or the new one, complete, never a mixture or a shorter file.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "model/gsm_file.h"

namespace korvan {
namespace {

ConfigImage Filled(std::uint8_t value) {
    ConfigImage image;
    std::fill(image.Data().begin(), image.Data().end(), value);
    return image;
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(KilledSave, LeavesTheEarlierFileOrTheNewOneNeverAPartialFile) {
    const auto folder = std::filesystem::temp_directory_path() / ("korvan-killed-save-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto path = folder / "site.gsm";

    int oldSeen = 0;
    int newSeen = 0;
    for (int round = 0; round < 120; ++round) {
        // Each round starts from an earlier file and tries to replace it with another image.
        const std::uint8_t before = static_cast<std::uint8_t>(2 * round + 1);
        const std::uint8_t after = static_cast<std::uint8_t>(2 * round + 2);
        ASSERT_EQ(SaveGsmFile(path, Filled(before)), FileResult::Ok);

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const FileResult result = SaveGsmFile(path, Filled(after));
            _exit(result == FileResult::Ok ? 0 : 1);
        }
        // From at once to well after a save usually ends, so that every stage is hit.
        usleep(static_cast<useconds_t>((round * 37) % 2000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        const std::vector<std::uint8_t> bytes = FileBytes(path);
        ASSERT_EQ(bytes.size(), kImageSize) << "round " << round;
        const bool allBefore = std::all_of(bytes.begin(), bytes.end(), [&](std::uint8_t b) { return b == before; });
        const bool allAfter = std::all_of(bytes.begin(), bytes.end(), [&](std::uint8_t b) { return b == after; });
        ASSERT_TRUE(allBefore || allAfter) << "round " << round << ": a mixture of two images";
        oldSeen += allBefore ? 1 : 0;
        newSeen += allAfter ? 1 : 0;
        ConfigImage loaded;
        ASSERT_EQ(LoadGsmFile(path, loaded), FileResult::Ok);
    }
    std::printf("killed saves: %d left the earlier file, %d the new one\n", oldSeen, newSeen);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace korvan
