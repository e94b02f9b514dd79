// korvan-cli killed while it writes its -o file: the command runs in a child process that is stopped
// with SIGKILL after a growing delay, again and again. Afterwards the file must hold either what
// was there before or the command's complete result, never a part of it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "cli/cli_common.h"
#include "cli_test_support.h"

namespace korvan::cli::test {
namespace {

class KilledOutput : public CliTest {
  protected:
    // Runs the command in a child process and kills it after `delay`.
    void RunKilled(const std::vector<std::string>& args, std::chrono::microseconds delay) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            _exit(Run(args));
        }
        usleep(static_cast<useconds_t>(delay.count()));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
};

TEST_F(KilledOutput, LeavesTheEarlierFileOrTheWholeResult) {
    const std::string oldGsm = SaveImage("old.gsm", ArbitraryImage(1));
    const std::string newGsm = SaveImage("new.gsm", FullImage());
    ASSERT_EQ(Run({"export", newGsm, "-o", Path("new.json")}), kExitOk) << err;

    struct Case {
        const char* name;
        std::vector<std::string> earlier;  // writes the file that is there before
        std::vector<std::string> command;  // tries to replace it
    };
    const Case cases[] = {
        {"export", {"export", oldGsm, "-o", Path("out.json")}, {"export", newGsm, "-o", Path("out.json")}},
        {"import", {"new", "-o", Path("out.gsm")}, {"import", Path("new.json"), "-o", Path("out.gsm")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = c.command.back();
        // Both possible contents, and how long the command takes when it is left alone.
        ASSERT_EQ(Run(c.command), kExitOk) << err;
        const std::vector<std::uint8_t> result = ReadBytes(target);
        ASSERT_EQ(Run(c.earlier), kExitOk) << err;
        const std::vector<std::uint8_t> earlier = ReadBytes(target);
        ASSERT_NE(result, earlier);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(Run(c.command), kExitOk) << err;
        const auto takes =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

        constexpr int kRounds = 60;
        int earlierSeen = 0, resultSeen = 0;
        for (int round = 0; round < kRounds; ++round) {
            ASSERT_EQ(Run(c.earlier), kExitOk) << err;
            // From at once to well after the command usually ends (a child also needs time to start).
            RunKilled(c.command, takes * 2 * round / kRounds + std::chrono::microseconds(37 * round));
            const std::vector<std::uint8_t> bytes = ReadBytes(target);
            ASSERT_TRUE(bytes == earlier || bytes == result)
                << "round " << round << ": " << bytes.size() << " bytes";
            earlierSeen += bytes == earlier ? 1 : 0;
            resultSeen += bytes == result ? 1 : 0;
        }
        std::printf("killed %s: %d left the earlier file, %d the result\n", c.name, earlierSeen, resultSeen);
    }
}

}  // namespace
}  // namespace korvan::cli::test
