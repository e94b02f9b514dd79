// The password prompt of the real korvan-cli on a real terminal (a pseudo-terminal it has as its
// controlling terminal): echo is off while the password is typed and comes back however the prompt
// ends, a typed line, Ctrl+C or a kill included. Waits are bounded so that a program that never
// prompts or never ends fails the test instead of holding it.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Long enough for a loaded machine; only a hang ever reaches it.
constexpr auto kPatience = std::chrono::seconds(60);

class PasswordPrompt : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("korvan-prompt-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        close(master_);
        close(slave_);
        fs::remove_all(dir_);
    }

    // Starts korvan-cli reading the simulated gateway's configuration: it asks for the password.
    // `trace`: the file to trace the conversation into, if any.
    void Start(const std::string& trace = {}) {
        std::vector<std::string> args = {KORVAN_CLI_PATH, "--lang", "en", "--simulator=password=1234"};
        if (!trace.empty()) {
            args.insert(args.end(), {"--trace", trace});
        }
        args.insert(args.end(), {"read", "-o", (dir_ / "backup.gsm").string()});
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            // A session of its own with the pseudo-terminal as controlling terminal, as a shell gives.
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, 0), dup2(slave_, 1), dup2(slave_, 2);
            close(master_);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }

    bool EchoOn() const {
        termios t{};
        tcgetattr(slave_, &t);
        return (t.c_lflag & ECHO) != 0;
    }

    // Takes what the program has shown within a tenth of a second (the terminal must not fill up).
    void Drain() {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buffer[256];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) {
                shown_.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }

    // Reads what the program shows until `text` has appeared.
    bool WaitForOutput(const std::string& text) {
        const auto end = Clock::now() + kPatience;
        while (shown_.find(text) == std::string::npos && Clock::now() < end) {
            Drain();
        }
        return shown_.find(text) != std::string::npos;
    }

    bool WaitForEchoOff() const {
        const auto end = Clock::now() + kPatience;
        while (EchoOn() && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !EchoOn();
    }

    // The program's end as waitpid reports it; -1 if it did not end.
    int WaitForEnd() {
        const auto end = Clock::now() + kPatience;
        int status = 0;
        while (Clock::now() < end) {
            Drain();
            if (waitpid(child_, &status, WNOHANG) == child_) {
                child_ = -1;
                return status;
            }
        }
        return -1;
    }

    fs::path dir_;
    int master_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;
    std::string shown_;
};

TEST_F(PasswordPrompt, EchoComesBackAfterATypedPassword) {
    ASSERT_TRUE(EchoOn());
    Start();
    ASSERT_TRUE(WaitForOutput("Password: ")) << shown_;
    ASSERT_TRUE(WaitForEchoOff());
    ASSERT_EQ(write(master_, "1234\n", 5), 5);
    const int status = WaitForEnd();
    ASSERT_TRUE(WIFEXITED(status)) << status << " " << shown_;
    EXPECT_EQ(WEXITSTATUS(status), 0) << shown_;
    EXPECT_EQ(shown_.find("1234"), std::string::npos) << shown_;  // never shown
    EXPECT_TRUE(fs::exists(dir_ / "backup.gsm"));
    EXPECT_TRUE(EchoOn());
}

// Ctrl+D ends the input: no password was given, so none is sent (an empty one would be), and the
// prompt's line is ended before the program says so.
TEST_F(PasswordPrompt, CtrlDAtThePromptSendsNothingAndEndsTheLine) {
    const std::string trace = (dir_ / "prompt.trace").string();
    for (const char* typed : {"", "12"}) {  // at once, and halfway through the password
        SCOPED_TRACE(std::string("typed before Ctrl+D: \"") + typed + "\"");
        shown_.clear();
        Start(trace);
        ASSERT_TRUE(WaitForOutput("Password: ")) << shown_;
        ASSERT_TRUE(WaitForEchoOff());
        const std::string keys = std::string(typed) + (*typed != '\0' ? "\x04\x04" : "\x04");
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        const int status = WaitForEnd();
        ASSERT_TRUE(WIFEXITED(status)) << status << " " << shown_;
        EXPECT_EQ(WEXITSTATUS(status), 6) << shown_;
        EXPECT_EQ(shown_.substr(shown_.find("Password: ")),
                  "Password: \r\nkorvan-cli: the input ended at the password prompt (Ctrl+D): no password, nothing "
                  "sent\r\n");
        EXPECT_TRUE(EchoOn());
        EXPECT_FALSE(fs::exists(dir_ / "backup.gsm"));
        // Not a report went to the gateway.
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) {
            EXPECT_NE(line.rfind("> ", 0), 0u) << "sent: " << line;
        }
    }
}

TEST_F(PasswordPrompt, EchoComesBackWhenCtrlCOrAKillEndsThePrompt) {
    const struct {
        const char* name;
        int signal;  // sent with kill; 0: Ctrl+C typed on the terminal
        int ending;  // the signal that ends the program
    } cases[] = {
        {"Ctrl+C", 0, SIGINT},
        {"SIGTERM", SIGTERM, SIGTERM},
        {"hang-up", SIGHUP, SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        Start();
        ASSERT_TRUE(WaitForOutput("Password: ")) << shown_;
        ASSERT_TRUE(WaitForEchoOff());
        ASSERT_EQ(write(master_, "12", 2), 2);  // halfway through the password
        if (c.signal == 0) {
            ASSERT_EQ(write(master_, "\x03", 1), 1);
        } else {
            kill(child_, c.signal);
        }
        const int status = WaitForEnd();
        ASSERT_TRUE(WIFSIGNALED(status)) << status << " " << shown_;
        EXPECT_EQ(WTERMSIG(status), c.ending);
        EXPECT_TRUE(EchoOn());
        EXPECT_FALSE(fs::exists(dir_ / "backup.gsm"));
        // The next prompt starts from a terminal as the user had it.
        termios t{};
        tcgetattr(slave_, &t);
        t.c_lflag |= ECHO;
        tcsetattr(slave_, TCSANOW, &t);
    }
}

}  // namespace
