// The code an installer's laptop runs, against an emulated gateway at /dev/hidraw0: korvan-cli and
// the window's link through the korvan-hidraw module, hidapi, libudev, the node's ioctls, reads and
// writes, unplug and replug.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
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
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emulated_gateway.h"
#include "replayed_gateway.h"
#include "link/discovery.h"
#include "link/report_link.h"
#include "link/report_trace.h"
#include "model/defaults.h"
#include "model/config_image.h"
#include "model/records.h"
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

// Fills a gateway image with a byte pattern that depends on the seed, so images from different
// seeds compare unequal. Each byte is (i*13 + seed + i/512) kept to 7 bits. The i*13 term alone
// repeats every 128 bytes, and the i/512 term shifts each 512-byte run by one, so a block moved
// inside the image would not match. With seed 3, byte 0 is 3, byte 1 is 16, and byte 512 is 6660 &
// 0x7F = 4.
GatewayImage Pattern(std::uint8_t seed) {
    GatewayImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>((i * 13 + seed + i / 512) & 0x7F);
    }
    return image;
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, which is
// why the tests check for a missing file with fs::exists and not by its content.
std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream opens in its default mode, which truncates, so the file ends up holding exactly these
// bytes.
void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<std::streamsize>(bytes.size()));
}

// Outcome of one CLI run. status is the exit code, or 128 plus the signal number when a signal
// ended the program, as shells report it. It stays -1 only when the program could not be started,
// and then err holds the spawn error.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
    bool ended = true;  // false: it had not ended within its time limit and was killed
};

// How a command line is run: what it reads on standard input, and how long it may take before it
// is taken for hung and killed (only a hang ever reaches the default).
struct CliInput {
    std::string standardInput;
    // Five minutes. Only the stall test below passes a shorter bound of its own.
    std::chrono::seconds limit{300};
};

// Each test gets its own temporary folder named after the process id and the test. pw.txt holds
// the gateway's password 1234 and other.txt a different one. One emulated gateway is plugged in,
// holding Pattern(3), named SITE 7, with firmware 2.01.
class HidrawPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KORVAN_NEED_EMULATED_GATEWAY();
        folder = fs::temp_directory_path() / ("korvan-hidraw-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Anything left by an earlier run with the same pid and test name is removed before the
        // folder is made afresh.
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "pw.txt") << "1234\n";
        std::ofstream(folder / "other.txt") << "5678\n";
        // The test bed is made before the gateway, which is given it by reference. TearDown
        // destroys them in the reverse order.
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
        // folder is still empty when SetUp stopped before setting it, and then nothing is removed.
        if (!folder.empty()) {
            fs::remove_all(folder);
        }
    }

    std::string Path(const char* name) const { return (folder / name).string(); }
    std::string PasswordFile() const { return (folder / "pw.txt").string(); }

    // Runs korvan-cli as a user would, with the preload and the test bed inherited and no simulator.
    // `withoutOverride`: runs it without the permission to open what its mode forbids, as a user
    // without the udev rule (root's override is dropped).
    CliRun Cli(std::vector<std::string> args, bool withoutOverride = false, const CliInput& input = {}) {
        std::vector<std::string> command;
        // Only root has an override to drop; for any other user the node's mode already applies,
        // so no wrapper goes in front. setpriv takes the two capabilities out of the bounding set,
        // so the CLI it executes runs without them.
        if (withoutOverride && ::geteuid() == 0) {
            command = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
        }
        command.push_back(KORVAN_CLI_PATH);
        command.push_back("--lang");
        command.push_back("en");
        // The language is fixed to English so that the exact message texts asserted below match.
        // The caller's arguments follow, global options such as --device and --trace included.
        command.insert(command.end(), args.begin(), args.end());
        // argv points into the strings held by command, so it is built only after the last push
        // onto command. A later push could move those strings and leave these pointers dangling.
        std::vector<char*> argv;
        for (std::string& a : command) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> env;
        // The child inherits the test's environment without any KORVAN_SIMULATOR entry, so it has
        // no simulator of its own. 17 is the length of "KORVAN_SIMULATOR=".
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "KORVAN_SIMULATOR=", 17) != 0) {
                env.push_back(*e);
            }
        }
        env.push_back(nullptr);

        const std::string outPath = Path("cli.out"), errPath = Path("cli.err"), inPath = Path("cli.in");
        // Standard input comes from a file written fresh for each run; an empty string gives an
        // empty input.
        std::ofstream(inPath, std::ios::binary) << input.standardInput;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
        // Output and errors go to files truncated on each run, so a test that runs the CLI twice
        // reads only the latest run's text.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        CliRun run;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns its error number instead of setting errno, hence strerror(spawned).
        if (spawned != 0) {
            run.err = "cannot start " + command[0] + ": " + std::strerror(spawned);
            return run;
        }
        const auto started = std::chrono::steady_clock::now();
        int status = 0;
        // Polls every 10 ms instead of blocking, so a hung child can be killed once the limit has
        // passed. After SIGKILL the blocking waitpid reaps it, and status then maps to 128 + 9 =
        // 137.
        while (::waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() - started > input.limit) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                run.ended = false;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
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
    // The exact text shows the name and versions set in SetUp reached the CLI, and ReportsWritten
    // shows they came over the node.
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

    // Pattern(77) differs from the stored Pattern(3), so the image check below passes only if the
    // write reached the simulator.
    const GatewayImage other = Pattern(77);
    WriteBytes(Path("other.gsm"), std::vector<std::uint8_t>(other.begin(), other.end()));
    run = Cli({"write", Path("other.gsm"), "--verify", "--password-file", PasswordFile()});
    ASSERT_EQ(run.status, kExitOk) << run.err << run.out;
    EXPECT_EQ(gateway->Simulator().Image(), other);
}

TEST_F(HidrawPathTest, CliChangesThePassword) {
    // The new password goes into the file on two lines.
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
    // The file is the header plus 255 blocks of 4096 bytes. i*7 alone repeats every 256 bytes, so
    // the i/4096 term adds the block number to every byte, and neighbouring blocks differ. A
    // repeated or reordered block then shows in the comparison.
    std::vector<std::uint8_t> file(kFirmwareHeaderSize + 255 * 4096);
    for (std::size_t i = 0; i < file.size(); ++i) {
        file[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    }
    WriteBytes(Path("fw.bin"), file);
    const CliRun run = Cli({"firmware", Path("fw.bin"), "--password-file", PasswordFile()});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "Firmware upgrade was completed successfully, wait till reset of KORVAN-X5\n");
    const std::vector<std::uint8_t> uploaded = gateway->Simulator().Firmware();
    // The simulator keeps only what follows the header, so its size is the file's size minus
    // kFirmwareHeaderSize.
    ASSERT_EQ(uploaded.size(), file.size() - kFirmwareHeaderSize);
    EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), file.begin() + kFirmwareHeaderSize));
}

// --- unplug and replug ---

TEST_F(HidrawPathTest, CliWithoutAGatewaySaysItIsNotConnected) {
    gateway->Unplug();
    const CliRun run = Cli({"version"});
    EXPECT_EQ(run.status, kExitNotConnected) << run.err;
    // After the replug the same command succeeds, so the failure came only from the gateway's
    // absence.
    gateway->Plug();
    EXPECT_EQ(Cli({"version"}).status, kExitOk);
}

TEST_F(HidrawPathTest, CliGivesThePermissionHintForAGatewayItMayNotOpen) {
    // The run drops root's override, so a test run as root meets the same refusal a user without
    // the rule would.
    gateway->SetNodeAccessible(false);
    const CliRun run = Cli({"version"}, true);
    EXPECT_EQ(run.status, kExitNotConnected) << run.err;
    EXPECT_NE(run.err.find("korvan-cli: Access denied: install the udev rule 70-korvan.rules into /etc/udev/rules.d"),
              std::string::npos)
        << run.err;
    // With access restored, the same run with the override dropped succeeds, so the refusal came
    // from the node's access and not from the wrapper.
    gateway->SetNodeAccessible(true);
    EXPECT_EQ(Cli({"version"}, true).status, kExitOk);
}

// One way to cut the gateway off in the middle of a command. A non-zero request unplugs it when
// that numbered request of command arrives; zero unplugs it after `answers` answers.
struct UnplugCase {
    const char* name;
    std::vector<std::string> args;  // after the command's file argument
    std::uint8_t command;           // unplug at this command's report...
    std::uint32_t request;          // ...number (from 1), or 0: after `answers` answers
    std::uint32_t answers;
};

// gtest prints a parameter through this overload, so a failure names the case instead of dumping
// its bytes.
void PrintTo(const UnplugCase& c, std::ostream* os) {
    *os << c.name;
}

class UnplugDuringTransfer : public HidrawPathTest, public ::testing::WithParamInterface<UnplugCase> {};

TEST_P(UnplugDuringTransfer, FailsLeavesNoHalfFileAndTheNextCommandWorksAfterTheReplug) {
    const UnplugCase& c = GetParam();
    // Kept so that an interrupted read can be shown to have changed nothing in the gateway.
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
    // An argument starting with @ names a file in the test's folder: the @ is dropped and the rest
    // is joined to the folder. rfind("@", 0) looks only at position 0, so it acts as a starts-with
    // test.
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
    // The back end saw the gateway go: the line says so, rather than only which packet was missed.
    EXPECT_NE(run.err.find("korvan-cli: \"Korvan\" was disconnected"), std::string::npos) << run.err;
    // The gateway stays unplugged until the test plugs it back below.
    EXPECT_FALSE(gateway->Plugged());
    // Every case checks this, write and firmware cases included, though only the read cases name
    // read.gsm.
    EXPECT_FALSE(fs::exists(Path("read.gsm")));  // a failed read leaves no file behind
    if (c.command == kReadCommand) {
        EXPECT_EQ(gateway->Simulator().Image(), before);
    }

    gateway->Plug();
    const CliRun next = Cli({"read", "-o", Path("read.gsm"), "--password-file", PasswordFile()});
    ASSERT_EQ(next.status, kExitOk) << next.err;
    // The read-back is compared with the current image and not with `before`, since an interrupted
    // write may have changed it.
    const GatewayImage now = gateway->Simulator().Image();
    EXPECT_EQ(ReadBytes(Path("read.gsm")), std::vector<std::uint8_t>(now.begin(), now.end()));
}

// The lambda makes each case's name the test's name. ReadStream cuts the gateway off after 150
// answers. ReadLastPacket cuts it off after 384, the count of answers a whole read gets in the
// trace test below. WriteSecondPhase cuts it at write request 200, and FirmwareData at firmware
// request 100.
INSTANTIATE_TEST_SUITE_P(
    HidrawPath, UnplugDuringTransfer,
    ::testing::Values(UnplugCase{"ReadRequest", {"read", "-o", "@read.gsm"}, kReadCommand, 1, 0},
                      UnplugCase{"ReadStream", {"read", "-o", "@read.gsm"}, kReadCommand, 0, 150},
                      UnplugCase{"ReadLastPacket", {"read", "-o", "@read.gsm"}, kReadCommand, 0, 384},
                      UnplugCase{"WriteFirstPacket", {"write", "@other.gsm"}, kWriteCommand, 1, 0},
                      UnplugCase{"WriteSecondPhase", {"write", "@other.gsm"}, kWriteCommand, 200, 0},
                      UnplugCase{"FirmwareData", {"firmware", "@fw.bin"}, kFirmwareCommand, 100, 0}),
    [](const ::testing::TestParamInfo<UnplugCase>& point) { return std::string(point.param.name); });


// --- a write the gateway never takes ---

// The gateway never takes the read request: its write stays in the node for ever. The command
// fails after its time-out (1 s), and the program ends then, rather than waiting for the write
// (which never returns here: the bound only tells a hang from a slow machine).
TEST_F(HidrawPathTest, CliEndsAtTheTimeOutWhileAWriteStaysInTheNode) {
    // Stalls the read command's write. RequestsReceived staying 0 at the end shows the request
    // never reached the simulator.
    gateway->Simulator().AddFault({SimFaultKind::kStallWrite, kReadCommand, 0, 0});
    // The 60 s bound only tells a hang from a slow machine; it is far above the command's 1 s
    // time-out.
    const CliRun run = Cli({"read", "-o", Path("read.gsm"), "--password-file", PasswordFile()}, false,
                           CliInput{"", std::chrono::seconds(60)});
    // ended is false only when the bound passed and the CLI was killed.
    ASSERT_TRUE(run.ended) << "korvan-cli was still running after 60 s, held by its write in the node: " << run.err;
    EXPECT_EQ(run.status, kExitFailed) << run.err;
    EXPECT_EQ(run.err, "korvan-cli: Failed to read configuration from \"Korvan\" (the request was not taken)\n");
    EXPECT_FALSE(fs::exists(Path("read.gsm")));
    EXPECT_EQ(gateway->Simulator().RequestsReceived(), 0u);
}

// --- two gateways attached ---

class TwoGateways : public HidrawPathTest {
  protected:
    // Adds a second gateway with index 1, which the list test finds at /dev/hidraw1. It holds
    // Pattern(9), is named SITE 8, has firmware 2.02 and USB version 265.
    void SetUp() override {
        HidrawPathTest::SetUp();
        // If the base SetUp skipped the test, as gtest's IsSkipped reports, no second gateway is
        // made.
        if (IsSkipped()) {
            return;
        }
        GatewaySimulatorOptions options;
        options.password = "1234";
        options.image = Pattern(9);
        options.name = "SITE 8";
        options.firmwareVersion = "2.02";
        options.versionNumber = 265;
        second = std::make_unique<EmulatedGateway>(*testbed, options, 1);
        second->Plug();
    }
    void TearDown() override {
        // The second gateway is released before the base TearDown destroys the test bed it refers
        // to.
        second.reset();
        HidrawPathTest::TearDown();
    }
    std::unique_ptr<EmulatedGateway> second;
};

TEST_F(TwoGateways, ListShowsEachWithPathNameFirmwareAndUsbVersion) {
    const CliRun run = Cli({"list"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    // The nodes are listed in order, hidraw0 before hidraw1, each followed by three indented
    // lines.
    EXPECT_EQ(run.out,
              "/dev/hidraw0\n  Name of GSM gateway: SITE 7\n  Firmware version: 2.01\n  USB version number: 264\n"
              "/dev/hidraw1\n  Name of GSM gateway: SITE 8\n  Firmware version: 2.02\n  USB version number: 265\n");
}

TEST_F(TwoGateways, DevicePicksOneForEveryCommand) {
    CliRun run = Cli({"--device", "/dev/hidraw1", "version"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_NE(run.out.find("SITE 8"), std::string::npos) << run.out;
    // Naming a device leaves stderr empty: the note about several attached gateways appears only
    // without --device, as the test below expects.
    EXPECT_EQ(run.err, "");

    // hidraw1's firmware (265) does not take configuration transfer: the read is refused there...
    run = Cli({"--device", "/dev/hidraw1", "read", "-o", Path("read.gsm"), "--password-file", PasswordFile()});
    // 8 is compared as a literal; no constant for it is defined here.
    EXPECT_EQ(run.status, 8) << run.err;
    // ...and goes to hidraw0 when that one is named.
    run = Cli({"--device", "/dev/hidraw0", "read", "-o", Path("read.gsm"), "--password-file", PasswordFile()});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const GatewayImage first = Pattern(3);
    EXPECT_EQ(ReadBytes(Path("read.gsm")), std::vector<std::uint8_t>(first.begin(), first.end()));

    std::ofstream(Path("new.txt")) << "9876\n9876\n";
    run = Cli({"--device", "/dev/hidraw1", "password", "--password-file", PasswordFile(), "--new-password-file",
               Path("new.txt")});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(second->Simulator().Password(), "9876");
    // The first gateway keeps its password, so --device sent the change to one gateway only.
    EXPECT_EQ(gateway->Simulator().Password(), "1234");

    run = Cli({"--device", "/dev/hidraw7", "version"});
    EXPECT_EQ(run.status, kExitNotConnected);
    EXPECT_NE(run.err.find("--device /dev/hidraw7: no gateway there"), std::string::npos) << run.err;
}

TEST_F(TwoGateways, WithoutDeviceTheCommandSaysWhichOneItTook) {
    const CliRun run = Cli({"version"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    // Without --device the first node is taken, and stderr says how many gateways are attached and
    // which one was used.
    EXPECT_EQ(run.err, "korvan-cli: 2 gateways are attached; using /dev/hidraw0 (choose another with --device PATH)\n");
    EXPECT_NE(run.out.find("SITE 7"), std::string::npos) << run.out;
}

// --- a recorded conversation: --trace, and a recording played back through the real back end ---

std::vector<TracedReport> LoadTrace(const fs::path& p) {
    std::ifstream in(p);
    std::string error;
    std::optional<std::vector<TracedReport>> trace = ParseReportTrace(in, error);
    EXPECT_TRUE(trace.has_value()) << p << ": " << error;
    return trace.value_or(std::vector<TracedReport>{});
}

TEST_F(HidrawPathTest, CliTraceLogsEveryReportWithThePasswordBlanked) {
    std::vector<Report> onTheWire;
    // Logs each report the CLI writes to the node, as the gateway receives it, password included.
    gateway->onWrite = [&](const Report& r) { onTheWire.push_back(r); };
    const CliRun run = Cli({"--trace", Path("read.trace"), "read", "-o", Path("read.gsm"), "--password-file", PasswordFile()});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    // A read sends a single request.
    ASSERT_EQ(onTheWire.size(), 1u);
    EXPECT_EQ(std::string(onTheWire[0].begin() + kPasswordFieldOffset, onTheWire[0].begin() + kPasswordFieldOffset + 4),
              "1234");  // the gateway got the password...

    const std::vector<TracedReport> trace = LoadTrace(Path("read.trace"));
    // The single request plus 384 answers. Each answer carries 32 bytes of the image at offset 5,
    // and 384 × 32 = 12288 bytes.
    ASSERT_EQ(trace.size(), 1u + 384u);
    EXPECT_TRUE(trace[0].written);
    EXPECT_EQ(trace[0].report, WithoutPassword(onTheWire[0]));  // ...the trace has it blanked
    const GatewayImage stored = Pattern(3);
    for (std::size_t i = 1; i < trace.size(); ++i) {
        ASSERT_FALSE(trace[i].written);
        // Answer i holds the image from byte (i − 1) × 32; answer 2, for example, holds bytes 32
        // to 63.
        EXPECT_TRUE(std::equal(trace[i].report.begin() + 5, trace[i].report.begin() + 5 + 32, stored.begin() + (i - 1) * 32))
            << "answer " << i;
    }
    const std::vector<std::uint8_t> text = ReadBytes(Path("read.trace"));
    // "31323334" is HexOf("1234", false), so the password is absent from the file in hexadecimal
    // too.
    EXPECT_EQ(std::string(text.begin(), text.end()).find("31323334"), std::string::npos);
}

// Every password the user gives, the old and the new one, is blanked in the trace of every device
// command, wherever a request carries it; the gateway gets them all the same.
struct TracedCommand {
    const char* name;
    std::vector<std::string> args;  // "@name": a file in the test's folder
    std::uint8_t command;           // the request the trace must show
    std::string standardInput;
};

void PrintTo(const TracedCommand& c, std::ostream* os) {
    *os << c.name;
}

class TracedWithoutPasswords : public HidrawPathTest, public ::testing::WithParamInterface<TracedCommand> {};

// True when needle occurs anywhere in haystack.
bool Holds(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Spells each byte as two hex digits, high nibble first, so "12" becomes "3132". upper picks A–F
// over a–f, which matters only for bytes with a nibble above 9.
std::string HexOf(const std::string& text, bool upper) {
    static const char* lower = "0123456789abcdef";
    static const char* capital = "0123456789ABCDEF";
    const char* digits = upper ? capital : lower;
    std::string hex;
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

TEST_P(TracedWithoutPasswords, TheTraceHoldsNeitherTheOldNorTheNewPassword) {
    const TracedCommand& c = GetParam();
    // The two passwords differ from each other, so finding one in the trace cannot be a match for
    // the other.
    const std::string oldPassword = "Qx7!old-Pass", newPassword = "Zy8?new-Pass";
    std::ofstream(Path("old.txt")) << oldPassword << "\n";
    std::ofstream(Path("new.txt")) << newPassword << "\n";
    ConfigImage site;
    ResetToDefaults(site);
    RfInput(site, 0).sensorType().Set(kSensorNt3334);  // search: a sensor that learns its address
    WriteBytes(Path("site.gsm"), std::vector<std::uint8_t>(site.Data().begin(), site.Data().end()));
    // A firmware of the header plus one 4096-byte block.
    WriteBytes(Path("fw.bin"), std::vector<std::uint8_t>(kFirmwareHeaderSize + 4096, 0x3C));

    GatewaySimulatorOptions options;
    options.password = oldPassword;
    // Shortens each of the simulator's three delays to 50 ms.
    options.signOffDelay = std::chrono::milliseconds(50);
    options.cardReadDelay = std::chrono::milliseconds(50);
    options.searchDelay = std::chrono::milliseconds(50);
    // The gateway made in SetUp is destroyed before the new one is built, so the two never exist
    // together. The new one is plugged only after onWrite is set, so every report reaches the log.
    gateway.reset();
    gateway = std::make_unique<EmulatedGateway>(*testbed, options);
    std::mutex wireMutex;
    std::vector<Report> onTheWire;
    // The lock is taken here and again where the reports are joined below, so the callback and the
    // test body never touch onTheWire at once.
    gateway->onWrite = [&](const Report& r) {
        std::lock_guard<std::mutex> lock(wireMutex);
        onTheWire.push_back(r);
    };
    gateway->Plug();

    std::vector<std::string> args = {"--trace", Path("run.trace")};
    for (std::string a : c.args) {
        args.push_back(a.rfind("@", 0) == 0 ? Path(a.c_str() + 1) : a);
    }
    const CliRun run = Cli(args, false, CliInput{c.standardInput});
    ASSERT_EQ(run.status, kExitOk) << run.err << run.out;

    // What went to the gateway: each password the command gives it is there...
    std::string wire;
    {
        std::lock_guard<std::mutex> lock(wireMutex);
        for (const Report& r : onTheWire) {
            wire.append(r.begin(), r.end());
        }
    }
    // The version and tavrel commands send no password.
    const bool takesPassword = c.command != kVersionCommand && c.command != kTavrelCommand;
    EXPECT_EQ(Holds(wire, oldPassword), takesPassword) << "the gateway did not get the password";
    EXPECT_EQ(Holds(wire, newPassword), c.command == kPasswordCommand) << "the gateway did not get the new password";

    // ...and none is in the trace: not in any report, not in the file as text or in hexadecimal.
    const std::vector<TracedReport> trace = LoadTrace(Path("run.trace"));
    ASSERT_FALSE(trace.empty());
    // The trace must hold the command's own request, so an empty or wrong trace cannot pass the
    // checks that follow.
    EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [&](const TracedReport& t) {
        return t.written && t.report[kCommandByte] == c.command;
    })) << "the trace has no request of the command";
    const std::vector<std::uint8_t> bytes = ReadBytes(Path("run.trace"));
    const std::string file(bytes.begin(), bytes.end());
    for (const std::string& password : {oldPassword, newPassword}) {
        SCOPED_TRACE(password);
        for (const TracedReport& t : trace) {
            EXPECT_FALSE(Holds(std::string(t.report.begin(), t.report.end()), password)) << TraceLine(t);
        }
        EXPECT_FALSE(Holds(file, password));
        EXPECT_FALSE(Holds(file, HexOf(password, false)));
        EXPECT_FALSE(Holds(file, HexOf(password, true)));
        // Nor its beginning (a password cut by the field's start, say).
        EXPECT_FALSE(Holds(file, HexOf(password.substr(0, 4), false)));
    }
    if (c.command == kPasswordCommand) {
        EXPECT_EQ(gateway->Simulator().Password(), newPassword);
    }
}

// The lambda makes each case's name the test's name. SimCard is given a single newline on standard
// input.
INSTANTIATE_TEST_SUITE_P(
    HidrawPath, TracedWithoutPasswords,
    ::testing::Values(
        TracedCommand{"Read", {"read", "-o", "@read.gsm", "--password-file", "@old.txt"}, kReadCommand, ""},
        TracedCommand{"Write", {"write", "@site.gsm", "--verify", "--password-file", "@old.txt"}, kWriteCommand, ""},
        TracedCommand{"PasswordChange",
                      {"password", "--password-file", "@old.txt", "--new-password-file", "@new.txt"},
                      kPasswordCommand, ""},
        TracedCommand{"Version", {"version"}, kVersionCommand, ""},
        TracedCommand{"Diagnostics", {"diagnostics", "--password-file", "@old.txt"}, kDiagnosticsCommand, ""},
        TracedCommand{"Firmware", {"firmware", "@fw.bin", "--password-file", "@old.txt"}, kFirmwareCommand, ""},
        TracedCommand{"SimCard", {"sim", "--password-file", "@old.txt"}, kSimCommand, "\n"},
        TracedCommand{"Search", {"search", "1", "@site.gsm", "--password-file", "@old.txt"}, kSearchCommand, ""},
        TracedCommand{"Tavrel", {"tavrel", "3"}, kTavrelCommand, ""}),
    [](const ::testing::TestParamInfo<TracedCommand>& point) { return std::string(point.param.name); });

// A recorded password change has both passwords blanked, and still plays back: the same command
// with other passwords holds the recorded conversation.
TEST_F(HidrawPathTest, ARecordedPasswordChangePlaysBackWithOtherPasswords) {
    // Here the new password is written only once.
    std::ofstream(Path("new.txt")) << "9876\n";
    CliRun run = Cli({"--trace", Path("change.trace"), "password", "--password-file", PasswordFile(),
                      "--new-password-file", Path("new.txt")});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const std::vector<TracedReport> recording = LoadTrace(Path("change.trace"));
    ASSERT_FALSE(recording.empty());

    // ServeWith is called between Unplug and Plug, so the replugged node is answered by the
    // recording.
    ReplayedGateway replay(recording);
    gateway->Unplug();
    gateway->ServeWith([&] { return replay.Open(); });
    gateway->Plug();
    std::ofstream(Path("newer.txt")) << "a-longer-new-one\n";
    // Both passwords differ from the recorded ones (5678, and a longer new one). The requests
    // still match only because the recording has both passwords blanked.
    run = Cli({"password", "--password-file", Path("other.txt"), "--new-password-file", Path("newer.txt")});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "Password changed successfully\n");
    EXPECT_TRUE(replay.Problems().empty()) << ::testing::PrintToString(replay.Problems());
}

// One replay case: the CLI arguments, the expected exit status, and the problems the replay must
// report.
struct ReplayCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    bool leftOverAppended;  // the recording's first exchange appended once more
    std::vector<std::string> problems;  // a word each problem must contain, in order
};

void PrintTo(const ReplayCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplayedRecording : public HidrawPathTest, public ::testing::WithParamInterface<ReplayCase> {};

// The first recording, made with korvan-cli --trace against the simulated gateway holding a new
// configuration: the read of that configuration.
TEST_P(ReplayedRecording, AnswersTheRecordedRequestsAndReportsEveryDeparture) {
    const ReplayCase& c = GetParam();
    // The recording holds 385 reports, one request and 384 answers, as the trace test counts for a
    // read.
    std::vector<TracedReport> recording = LoadTrace(fs::path(KORVAN_FIXTURES_DIR) / "recordings/read-configuration.trace");
    ASSERT_EQ(recording.size(), 385u);
    if (c.leftOverAppended) {
        // Appends the first request and its first answer once more, so two reports remain unused
        // at the end. AnExchangeLeftOver expects exactly "2 recorded reports never exchanged".
        recording.push_back(recording[0]);
        recording.push_back(recording[1]);
    }
    ReplayedGateway replay(recording);
    gateway->Unplug();
    gateway->ServeWith([&] { return replay.Open(); });
    gateway->Plug();

    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
        if (a.rfind("@", 0) == 0) {
            a = Path(a.c_str() + 1);
        }
    }
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // The recording holds a default configuration, so a successful read must produce exactly the
    // image that ResetToDefaults builds.
    if (c.status == kExitOk) {
        ConfigImage expected;
        ResetToDefaults(expected);
        EXPECT_EQ(ReadBytes(Path("read.gsm")), std::vector<std::uint8_t>(expected.Data().begin(), expected.Data().end()));
    }
    const std::vector<std::string> problems = replay.Problems();
    // Both the number of problems and their order are checked, each against a word it must
    // contain.
    ASSERT_EQ(problems.size(), c.problems.size()) << ::testing::PrintToString(problems);
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos) << problems[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    HidrawPath, ReplayedRecording,
    ::testing::Values(
        ReplayCase{"TheRecordedRead", {"read", "-o", "@read.gsm", "--password-file", "@pw.txt"}, kExitOk, false, {}},
        // Another password is no other request: the recording has it blanked.
        ReplayCase{"AnotherPassword", {"read", "-o", "@read.gsm", "--password-file", "@other.txt"}, kExitOk, false, {}},
        ReplayCase{"AnotherCommand", {"version"}, kExitFailed, false, {"unexpected request", "never exchanged"}},
        ReplayCase{"AnExchangeLeftOver", {"read", "-o", "@read.gsm", "--password-file", "@pw.txt"}, kExitOk, true,
                   {"2 recorded reports never exchanged"}}),
    [](const ::testing::TestParamInfo<ReplayCase>& point) { return std::string(point.param.name); });

}  // namespace
}  // namespace korvan::hidraw_test
