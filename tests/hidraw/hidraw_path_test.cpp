// The code an installer's laptop runs, against an emulated gateway at /dev/hidraw0: korvan-cli and
// the window's link through the korvan-hidraw module, hidapi, libudev, the node's ioctls, reads and
// writes, unplug and replug.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emulated_gateway.h"
#include "link/discovery.h"
#include "link/report_link.h"
#include "model/config_image.h"
#include "ops/configuration_transfer.h"
#include "ops/firmware.h"
#include "platform/hidapi/hidraw_loader.h"
#include "sim/gateway_simulator.h"

extern char** environ;

namespace korvan::hidraw_test {
namespace {

namespace fs = std::filesystem;

// Exit statuses of korvan-cli (its manual page).
constexpr int kExitOk = 0;
constexpr int kExitNotConnected = 5;
constexpr int kExitFailed = 7;

GatewayImage Pattern(std::uint8_t seed) {
    GatewayImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>((i * 13 + seed + i / 512) & 0x7F);
    }
    return image;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<std::streamsize>(bytes.size()));
}

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

class HidrawPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PreloadActive()) {
            GTEST_SKIP() << "not running under umockdev's preload (LD_PRELOAD=libumockdev-preload.so.0, "
                            "package umockdev): the emulated gateway at /dev/hidraw0 cannot be set up";
        }
        folder = fs::temp_directory_path() / ("korvan-hidraw-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "pw.txt") << "1234\n";
        testbed = std::make_unique<Testbed>();
        GatewaySimulatorOptions options;
        options.password = "1234";
        options.image = Pattern(3);
        options.name = "SITE 7";
        options.firmwareVersion = "2.01";
        gateway = std::make_unique<EmulatedGateway>(*testbed, options);
        gateway->Plug();
    }
    void TearDown() override {
        gateway.reset();
        testbed.reset();
        if (!folder.empty()) {
            fs::remove_all(folder);
        }
    }

    std::string Path(const char* name) const { return (folder / name).string(); }
    std::string PasswordFile() const { return (folder / "pw.txt").string(); }

    // Runs korvan-cli as a user would, with the preload and the test bed inherited and no simulator.
    // `withoutOverride`: runs it without the permission to open what its mode forbids, as a user
    // without the udev rule (root's override is dropped).
    CliRun Cli(std::vector<std::string> args, bool withoutOverride = false) {
        std::vector<std::string> command;
        if (withoutOverride && ::geteuid() == 0) {
            command = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
        }
        command.push_back(KORVAN_CLI_PATH);
        command.push_back("--lang");
        command.push_back("en");
        command.insert(command.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : command) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "KORVAN_SIMULATOR=", 17) != 0) {
                env.push_back(*e);
            }
        }
        env.push_back(nullptr);

        const std::string outPath = Path("cli.out"), errPath = Path("cli.err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        CliRun run;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            run.err = "cannot start " + command[0] + ": " + std::strerror(spawned);
            return run;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        const auto text = [](const std::string& p) {
            const std::vector<std::uint8_t> bytes = ReadBytes(p);
            return std::string(bytes.begin(), bytes.end());
        };
        run.out = text(outPath);
        run.err = text(errPath);
        return run;
    }

    fs::path folder;
    std::unique_ptr<Testbed> testbed;
    std::unique_ptr<EmulatedGateway> gateway;
};

// --- korvan-cli, every device command ---

TEST_F(HidrawPathTest, CliVersionFindsTheGatewayThroughUdevAndItsNode) {
    const CliRun run = Cli({"version"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "Program version: 1.08f\nFirmware version: 2.01\nName of GSM gateway: SITE 7\n"
                       "USB version number: 264\n");
    EXPECT_GT(gateway->ReportsWritten(), 0u);
}

TEST_F(HidrawPathTest, CliReadWriteVerifyAndReadBack) {
    CliRun run = Cli({"read", "-o", Path("read.gsm"), "--password-file", PasswordFile()});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const GatewayImage stored = Pattern(3);
    EXPECT_EQ(ReadBytes(Path("read.gsm")), std::vector<std::uint8_t>(stored.begin(), stored.end()));

    const GatewayImage other = Pattern(77);
    WriteBytes(Path("other.gsm"), std::vector<std::uint8_t>(other.begin(), other.end()));
    run = Cli({"write", Path("other.gsm"), "--verify", "--password-file", PasswordFile()});
    ASSERT_EQ(run.status, kExitOk) << run.err << run.out;
    EXPECT_EQ(gateway->Simulator().Image(), other);
}

TEST_F(HidrawPathTest, CliChangesThePassword) {
    std::ofstream(Path("new.txt")) << "9876\n9876\n";
    const CliRun run = Cli({"password", "--password-file", PasswordFile(), "--new-password-file", Path("new.txt")});
    ASSERT_EQ(run.status, kExitOk) << run.err << run.out;
    EXPECT_EQ(gateway->Simulator().Password(), "9876");
}

TEST_F(HidrawPathTest, CliShowsTheDiagnostics) {
    const CliRun run = Cli({"diagnostics", "--password-file", PasswordFile()});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_NE(run.out.find("IMEI: 352 099 001 234 567 8"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("GSM signal strength: 77%"), std::string::npos) << run.out;
}

TEST_F(HidrawPathTest, CliUploadsAOneMegabyteFirmware) {
    std::vector<std::uint8_t> file(kFirmwareHeaderSize + 255 * 4096);
    for (std::size_t i = 0; i < file.size(); ++i) {
        file[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    }
    WriteBytes(Path("fw.bin"), file);
    const CliRun run = Cli({"firmware", Path("fw.bin"), "--password-file", PasswordFile()});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "Firmware upgrade was completed successfully, wait till reset of KORVAN-X5\n");
    const std::vector<std::uint8_t> uploaded = gateway->Simulator().Firmware();
    ASSERT_EQ(uploaded.size(), file.size() - kFirmwareHeaderSize);
    EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), file.begin() + kFirmwareHeaderSize));
}

// --- unplug and replug ---

TEST_F(HidrawPathTest, CliWithoutAGatewaySaysItIsNotConnected) {
    gateway->Unplug();
    const CliRun run = Cli({"version"});
    EXPECT_EQ(run.status, kExitNotConnected) << run.err;
    gateway->Plug();
    EXPECT_EQ(Cli({"version"}).status, kExitOk);
}

TEST_F(HidrawPathTest, CliGivesThePermissionHintForAGatewayItMayNotOpen) {
    gateway->SetNodeAccessible(false);
    const CliRun run = Cli({"version"}, true);
    EXPECT_EQ(run.status, kExitNotConnected) << run.err;
    EXPECT_NE(run.err.find("korvan-cli: Access denied: install the udev rule 70-korvan.rules into /etc/udev/rules.d"),
              std::string::npos)
        << run.err;
    gateway->SetNodeAccessible(true);
    EXPECT_EQ(Cli({"version"}, true).status, kExitOk);
}

struct UnplugCase {
    const char* name;
    std::vector<std::string> args;  // after the command's file argument
    std::uint8_t command;           // unplug at this command's report...
    std::uint32_t request;          // ...number (from 1), or 0: after `answers` answers
    std::uint32_t answers;
};

void PrintTo(const UnplugCase& c, std::ostream* os) {
    *os << c.name;
}

class UnplugDuringTransfer : public HidrawPathTest, public ::testing::WithParamInterface<UnplugCase> {};

TEST_P(UnplugDuringTransfer, FailsLeavesNoHalfFileAndTheNextCommandWorksAfterTheReplug) {
    const UnplugCase& c = GetParam();
    const GatewayImage before = gateway->Simulator().Image();
    std::vector<std::uint8_t> firmware(kFirmwareHeaderSize + 8 * 4096, 0x5A);
    WriteBytes(Path("fw.bin"), firmware);
    const GatewayImage other = Pattern(41);
    WriteBytes(Path("other.gsm"), std::vector<std::uint8_t>(other.begin(), other.end()));
    if (c.request != 0) {
        gateway->UnplugAtRequest(c.command, c.request);
    } else {
        gateway->UnplugAfterAnswers(c.answers);
    }
    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
        if (a.rfind("@", 0) == 0) {
            a = Path(a.c_str() + 1);
        }
    }
    args.push_back("--password-file");
    args.push_back(PasswordFile());
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, kExitFailed) << run.err << run.out;
    EXPECT_NE(run.err.find("korvan-cli: "), std::string::npos) << run.err;
    EXPECT_FALSE(gateway->Plugged());
    EXPECT_FALSE(fs::exists(Path("read.gsm")));  // a failed read leaves no file behind
    if (c.command == kReadCommand) {
        EXPECT_EQ(gateway->Simulator().Image(), before);
    }

    gateway->Plug();
    const CliRun next = Cli({"read", "-o", Path("read.gsm"), "--password-file", PasswordFile()});
    ASSERT_EQ(next.status, kExitOk) << next.err;
    const GatewayImage now = gateway->Simulator().Image();
    EXPECT_EQ(ReadBytes(Path("read.gsm")), std::vector<std::uint8_t>(now.begin(), now.end()));
}

INSTANTIATE_TEST_SUITE_P(
    HidrawPath, UnplugDuringTransfer,
    ::testing::Values(UnplugCase{"ReadRequest", {"read", "-o", "@read.gsm"}, kReadCommand, 1, 0},
                      UnplugCase{"ReadStream", {"read", "-o", "@read.gsm"}, kReadCommand, 0, 150},
                      UnplugCase{"ReadLastPacket", {"read", "-o", "@read.gsm"}, kReadCommand, 0, 384},
                      UnplugCase{"WriteFirstPacket", {"write", "@other.gsm"}, kWriteCommand, 1, 0},
                      UnplugCase{"WriteSecondPhase", {"write", "@other.gsm"}, kWriteCommand, 200, 0},
                      UnplugCase{"FirmwareData", {"firmware", "@fw.bin"}, kFirmwareCommand, 100, 0}),
    [](const ::testing::TestParamInfo<UnplugCase>& point) { return std::string(point.param.name); });

}  // namespace
}  // namespace korvan::hidraw_test
