// One recorded conversation per device command, replayed behind the emulated /dev/hidraw0: the real
// korvan-cli and back end run each command against the recording, which answers each recorded
// request with the answers recorded after it. A request the recording does not have next, or an
// exchange left over, fails the test, so a change in what a command sends is seen here.
//
// The recordings (tests/fixtures/recordings/*.trace) were made by the same table through the same
// node, with the simulated gateway behind it (a new configuration, password 1234):
//
//   KORVAN_RECORD_CONVERSATIONS=1 LD_PRELOAD=libumockdev-preload.so.0 hidraw_recording_tests
//
// writes them anew into the source tree. A trace a user made with --trace against a real gateway
// becomes a test the same way: put it beside them and add a row with the command line it was made
// with.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulated_gateway.h"
#include "replayed_gateway.h"
#include "link/report_trace.h"
#include "model/defaults.h"
#include "model/gsm_file.h"
#include "model/records.h"

extern char** environ;

namespace korvan::hidraw_test {
namespace {

namespace fs = std::filesystem;

const fs::path kRecordings = fs::path(KORVAN_FIXTURES_DIR) / "recordings";

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Recorded {
    const char* name;                // the recording: tests/fixtures/recordings/NAME.trace
    std::vector<std::string> args;   // korvan-cli's arguments; "@x" is the file x of the test's folder
    std::string input;               // its standard input
    std::string out;                 // a line its standard output must hold
};

void PrintTo(const Recorded& c, std::ostream* os) {
    *os << c.name;
}

class RecordedCommand : public ::testing::TestWithParam<Recorded> {
  protected:
    void SetUp() override {
        KORVAN_NEED_EMULATED_GATEWAY();
        folder = fs::temp_directory_path() / ("korvan-recorded-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "pw.txt") << "1234\n";
        std::ofstream(folder / "new-pw.txt") << "9876\n";
        // A configuration to write, and one whose RF input 3 takes a sensor for the search.
        ConfigImage image;
        ResetToDefaults(image);
        RfInput(image, 2).sensorType().Set(1);
        ASSERT_EQ(SaveGsmFile(folder / "site.gsm", image), FileResult::Ok);
        // A small firmware: the header and one block and a bit, so the last block is padded.
        std::vector<char> firmware(kFirmwareHeaderSize + 4096 + 100);
        for (std::size_t i = 0; i < firmware.size(); ++i) {
            firmware[i] = static_cast<char>(i * 31 + 7);
        }
        std::ofstream(folder / "firmware.bin", std::ios::binary).write(firmware.data(),
                                                                       static_cast<std::streamsize>(firmware.size()));
        testbed = std::make_unique<Testbed>();
    }
    void TearDown() override {
        gateway.reset();
        testbed.reset();
        if (!folder.empty()) {
            fs::remove_all(folder);
        }
    }

    // Runs korvan-cli as a user would, through the node, with no simulator of its own.
    int Cli(std::vector<std::string> args, const std::string& input) {
        std::vector<std::string> command{KORVAN_CLI_PATH, "--lang", "en"};
        for (std::string& a : args) {
            command.push_back(a.starts_with("@") ? (folder / a.substr(1)).string() : a);
        }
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
        std::ofstream(folder / "cli.in") << input;
        const std::string in = (folder / "cli.in").string(), out = (folder / "cli.out").string(),
                          err = (folder / "cli.err").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start korvan-cli: " << std::strerror(spawned);
            return -1;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        cliOut = ReadText(out);
        cliErr = ReadText(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    fs::path folder;
    std::unique_ptr<Testbed> testbed;
    std::unique_ptr<EmulatedGateway> gateway;
    std::string cliOut;
    std::string cliErr;
};

std::vector<TracedReport> LoadRecording(const fs::path& p) {
    std::ifstream in(p);
    std::string error;
    std::optional<std::vector<TracedReport>> trace = ParseReportTrace(in, error);
    EXPECT_TRUE(trace.has_value()) << p << ": " << error;
    return trace.value_or(std::vector<TracedReport>{});
}

// A test's name from a recording's: letters and digits only.
std::string TestName(std::string name) {
    std::erase(name, '-');
    return name;
}

TEST_P(RecordedCommand, ReplaysAsRecorded) {
    const Recorded& c = GetParam();
    const fs::path recording = kRecordings / (std::string(c.name) + ".trace");
    GatewaySimulatorOptions options;
    options.password = "1234";
    options.searchDelay = std::chrono::milliseconds(300);
    gateway = std::make_unique<EmulatedGateway>(*testbed, options);

    if (const char* record = std::getenv("KORVAN_RECORD_CONVERSATIONS"); record != nullptr && *record != '\0') {
        // The simulated gateway behind the node, and korvan-cli's own trace of the conversation.
        gateway->Plug();
        std::vector<std::string> args{"--trace", recording.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(Cli(args, c.input), 0) << cliErr;
        return;
    }

    const std::vector<TracedReport> reports = LoadRecording(recording);
    ASSERT_FALSE(reports.empty()) << recording;
    ReplayedGateway replay(reports);
    gateway->ServeWith([&] { return replay.Open(); });
    gateway->Plug();
    EXPECT_EQ(Cli(c.args, c.input), 0) << cliErr;
    EXPECT_NE(cliOut.find(c.out), std::string::npos) << cliOut;
    const std::vector<std::string> problems = replay.Problems();
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

INSTANTIATE_TEST_SUITE_P(
    EveryDeviceCommand, RecordedCommand,
    ::testing::Values(
        Recorded{"read-configuration", {"read", "-o", "@read.gsm", "--password-file", "@pw.txt"}, "",
                 "Configuration was read from"},
        Recorded{"write", {"write", "@site.gsm", "--verify", "--password-file", "@pw.txt"}, "",
                 "Verified: the gateway holds the 12288 bytes that were sent"},
        Recorded{"password", {"password", "--password-file", "@pw.txt", "--new-password-file", "@new-pw.txt"}, "",
                 "Password"},
        Recorded{"version", {"version"}, "", "Name of GSM gateway: KORVAN-X5 SIMULATOR"},
        Recorded{"diagnostics", {"diagnostics", "--password-file", "@pw.txt"}, "", "IMEI: "},
        Recorded{"firmware", {"firmware", "@firmware.bin", "--password-file", "@pw.txt"}, "",
                 "Firmware upgrade was completed successfully"},
        Recorded{"sim-card", {"sim", "--password-file", "@pw.txt"}, "\n", ""},
        Recorded{"detector-search", {"search", "3", "@site.gsm", "--password-file", "@pw.txt"}, "", "5A3C71"},
        Recorded{"tavrel", {"tavrel", "4"}, "", ""}),
    [](const ::testing::TestParamInfo<Recorded>& point) { return TestName(point.param.name); });

// The replay takes nothing but the recorded conversation: a command that departs from it fails,
// by a request the recording does not have next or by an exchange left over. Here `out` is a word
// of the problem the replay must report.
class DepartingCommand : public RecordedCommand {};

TEST_P(DepartingCommand, FailsTheReplay) {
    const Recorded& c = GetParam();
    ReplayedGateway replay(LoadRecording(kRecordings / (std::string(c.name) + ".trace")));
    gateway = std::make_unique<EmulatedGateway>(*testbed, GatewaySimulatorOptions{});
    gateway->ServeWith([&] { return replay.Open(); });
    gateway->Plug();
    Cli(c.args, c.input);
    const std::vector<std::string> problems = replay.Problems();
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.front().find(c.out), std::string::npos) << ::testing::PrintToString(problems);
}

INSTANTIATE_TEST_SUITE_P(
    Departures, DepartingCommand,
    ::testing::Values(
        // Another action than was recorded.
        Recorded{"tavrel", {"tavrel", "5"}, "", "unexpected request"},
        // No Enter for the card swap: the card-read stage is left over.
        Recorded{"sim-card", {"sim", "--password-file", "@pw.txt"}, "", "never exchanged"}),
    [](const ::testing::TestParamInfo<Recorded>& point) { return TestName(point.param.name); });

}  // namespace
}  // namespace korvan::hidraw_test
