// The real korvan-cli as a process, as a script or a shell runs it, against its built-in simulated
// gateway: where its trace may go and what it says when the trace cannot be written, an empty
// --device, and a gateway that is unplugged in the middle of a command. Waits are bounded, so a
// program that hangs fails the test instead of holding it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// korvan-cli's exit statuses (its manual page).
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitOutput = 4;
constexpr int kExitPassword = 6;
constexpr int kExitDevice = 7;

struct CliRun {
    int status = -1;  // the exit status; 128 + the signal when a signal ended it
    std::string out;
    std::string err;
    bool ended = true;  // false: still running at its time limit, and killed
};

struct RunOptions {
    // The largest file the program may write (RLIMIT_FSIZE), as a disk with that much room left;
    // a write beyond it fails with EFBIG rather than ending the program.
    std::optional<rlim_t> fileSizeLimit;
    std::chrono::seconds limit{60};  // only a hang reaches it
};

class CliProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("korvan-cli-process-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "pw.txt") << "1234\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs korvan-cli in the test's folder with these arguments (after "--lang en" unless they
    // choose a language), standard input empty and standard output and error taken through pipes.
    CliRun Cli(const std::vector<std::string>& args, const RunOptions& options = {}) {
        std::vector<std::string> command = {KORVAN_CLI_PATH};
        if (std::find(args.begin(), args.end(), "--lang") == args.end()) {
            command.insert(command.end(), {"--lang", "en"});
        }
        command.insert(command.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : command) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        int out[2], err[2];
        CliRun run;
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            run.err = "pipe: " + std::string(std::strerror(errno));
            return run;
        }
        const std::string folder = dir_.string();
        const pid_t child = fork();
        if (child == 0) {
            const int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            if (chdir(folder.c_str()) != 0) {
                _exit(126);
            }
            unsetenv("KORVAN_SIMULATOR");
            if (options.fileSizeLimit) {
                const rlimit room{*options.fileSizeLimit, *options.fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &room);
                signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        const auto started = Clock::now();
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        std::string* into[2] = {&run.out, &run.err};
        int open = 2;
        while (open > 0) {
            const auto left = options.limit - (Clock::now() - started);
            if (left <= Clock::duration::zero()) {
                kill(child, SIGKILL);
                run.ended = false;
                break;
            }
            if (poll(fds, 2, 100) < 0) {
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP)) != 0) {
                    char buffer[4096];
                    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                    if (n > 0) {
                        into[i]->append(buffer, static_cast<std::size_t>(n));
                    } else {
                        fds[i].fd = -1;
                        --open;
                    }
                }
            }
        }
        close(out[0]);
        close(err[0]);
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return run;
    }

    fs::path dir_;
};

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// --- --trace ---

TEST_F(CliProcess, ATraceIntoANamedPipeIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    RunOptions options;
    options.limit = std::chrono::seconds(20);
    const CliRun run = Cli({"--simulator=password=1234", "--trace", Path("pipe"), "read", "-o", Path("backup.gsm"),
                         "--password-file", Path("pw.txt")},
                        options);
    ASSERT_TRUE(run.ended) << "korvan-cli waited for a reader of the named pipe";
    EXPECT_EQ(run.status, kExitOutput) << run.err;
    EXPECT_EQ(run.err, "korvan-cli: --trace " + Path("pipe") +
                           ": not a regular file (a folder, a named pipe or a device); give a file name, or - for "
                           "standard error\n");
    EXPECT_FALSE(fs::exists(Path("backup.gsm")));
}

TEST_F(CliProcess, ATraceIntoADeviceOrAFolderIsRefusedAtOnce) {
    fs::create_directories(Path("folder"));
    for (const std::string& target : {std::string("/dev/full"), std::string("/dev/null"), Path("folder")}) {
        SCOPED_TRACE(target);
        const CliRun run = Cli({"--simulator", "--trace", target, "version"});
        EXPECT_EQ(run.status, kExitOutput) << run.err;
        EXPECT_TRUE(Holds(run.err, "korvan-cli: --trace " + target + ": not a regular file")) << run.err;
        EXPECT_EQ(run.out, "");  // refused before anything else
    }
}

TEST_F(CliProcess, ATraceThatCannotBeWrittenInFullIsReportedAndTheCommandsOutcomeStands) {
    // Room for the trace's heading and a few reports, as on a disk that fills during the command.
    RunOptions full;
    full.fileSizeLimit = 2048;
    CliRun run = Cli({"--simulator=password=1234", "--trace", Path("read.trace"), "read", "-o", "-", "--password-file",
                   Path("pw.txt")},
                  full);
    ASSERT_TRUE(run.ended);
    // The configuration was read and written out in full: that stands...
    EXPECT_TRUE(Holds(run.out, "\"formatVersion\"")) << run.out.substr(0, 200);
    EXPECT_EQ(run.out.back(), '\n');
    // ...and the status says that the trace is not whole.
    EXPECT_EQ(run.status, kExitOutput) << run.err;
    EXPECT_EQ(run.err, "korvan-cli: --trace " + Path("read.trace") +
                           ": the trace could not be written in full (is the disk full?); it is incomplete\n");
    EXPECT_LE(fs::file_size(Path("read.trace")), 2048u);

    // A command that fails keeps its own status; the trace's line comes after its own.
    run = Cli({"--simulator=password=other", "--trace", Path("wrong.trace"), "read", "-o", "-", "--password-file",
               Path("pw.txt")},
              RunOptions{300, std::chrono::seconds(60)});
    EXPECT_EQ(run.status, kExitPassword) << run.err;
    EXPECT_EQ(run.err, "korvan-cli: Password entered incorrectly\nkorvan-cli: --trace " + Path("wrong.trace") +
                           ": the trace could not be written in full (is the disk full?); it is incomplete\n");

    // With room enough, the same command says nothing of its trace.
    run = Cli({"--simulator=password=1234", "--trace", Path("whole.trace"), "read", "-o", "-", "--password-file",
               Path("pw.txt")});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.err, "");
}

TEST_F(CliProcess, ATraceOfDashGoesToStandardError) {
    const CliRun run = Cli({"--simulator", "--trace", "-", "version"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_TRUE(Holds(run.out, "Name of GSM gateway: KORVAN-X5 SIMULATOR")) << run.out;
    EXPECT_EQ(run.err.rfind("# Reports exchanged with the gateway", 0), 0u) << run.err;
    EXPECT_TRUE(Holds(run.err, "\n> 000006")) << run.err;
    EXPECT_TRUE(Holds(run.err, "\n< 000006")) << run.err;
    EXPECT_FALSE(fs::exists(Path("-"))) << "a file named \"-\" was written";
}

// --- --device ---

TEST_F(CliProcess, AnEmptyDeviceOrTraceIsRefusedRatherThanTakenForNone) {
    for (const char* option : {"--device", "--trace"}) {
        SCOPED_TRACE(option);
        const CliRun run = Cli({"--simulator=password=1234", option, "", "read", "-o", Path("backup.gsm"),
                             "--password-file", Path("pw.txt")});
        EXPECT_EQ(run.status, kExitUsage) << run.err;
        EXPECT_TRUE(Holds(run.err, std::string(option) + ": an empty value names no ")) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(Path("backup.gsm")));
    }
    const CliRun version = Cli({"--simulator", "--device", "", "version"});
    EXPECT_EQ(version.status, kExitUsage) << version.err;
    EXPECT_EQ(version.out, "") << "the command ran with the first gateway";
}

// --- a gateway unplugged during a command ---

TEST_F(CliProcess, AGatewayUnpluggedDuringACommandIsSaidToBeDisconnected) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {"read request",
         {"--simulator=password=1234,fault=unplug:3:0", "read", "-o", Path("backup.gsm")},
         "korvan-cli: \"Korvan\" was disconnected (the request was not taken)\n"},
        {"write, second phase",
         {"--simulator=password=1234,fault=unplug:2:200", "write", Path("site.gsm")},
         "korvan-cli: \"Korvan\" was disconnected (packet 200 was not taken)\n"},
        {"diagnostics", {"--simulator=password=1234,fault=unplug:8:0", "diagnostics"},
         "korvan-cli: \"Korvan\" was disconnected\n"},
        {"in Czech",
         {"--lang", "cs", "--simulator=password=1234,fault=unplug:3:0", "read", "-o", Path("backup.gsm")},
         "korvan-cli: \"Korvan\" byl odpojen (the request was not taken)\n"},
    };
    ASSERT_EQ(Cli({"new", "-o", Path("site.gsm")}).status, kExitOk);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.push_back("--password-file");
        args.push_back(Path("pw.txt"));
        const CliRun run = Cli(args);
        EXPECT_EQ(run.status, kExitDevice) << run.err;
        EXPECT_EQ(run.err, c.line);
        EXPECT_FALSE(fs::exists(Path("backup.gsm")));
    }
    // A transfer refused while the gateway stays is no disconnection.
    const CliRun refused = Cli({"--simulator=password=1234,fault=refuse:3:0", "read", "-o", Path("backup.gsm"),
                             "--password-file", Path("pw.txt")});
    EXPECT_EQ(refused.status, kExitDevice);
    EXPECT_EQ(refused.err, "korvan-cli: Communication with \"Korvan\" failed (the request was not taken)\n");
}

}  // namespace
