// korvan-cli's gateway commands against the simulated gateway: each command's success, and its
// failures (wrong password, no gateway, a broken conversation, an incompatible firmware).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formats/image_json.h"
#include "cli/interrupt.h"
#include "cli_test_support.h"
#include "model/defaults.h"
#include "model/operations.h"
#include "model/records.h"
#include "named_pipe.h"

namespace korvan::cli {
namespace {

using test::BytesOf;
using test::ReadBytes;
namespace fs = std::filesystem;

// Copies the configuration image's bytes, in order, into a value-initialised GatewayImage starting
// at index 0. If the gateway image is longer than the data, its remaining bytes stay zero. Tests
// use the result to compare against what the simulator holds or to seed it.
GatewayImage AsGateway(const ConfigImage& image) {
    GatewayImage g{};
    std::copy(image.Data().begin(), image.Data().end(), g.begin());
    return g;
}

// Prepare replaces the program's environment with test doubles: a simulator factory, an optional
// USB enumerator, the simulator variable, a scripted password prompt and short link timeouts.
// usbEnumerator and simulatorVariable are copied into env when Prepare runs. seed and typed are
// read through this only when the factory or the prompt is used.
class DeviceCommandsTest : public test::CliTest {
  protected:
    void Prepare(CliEnvironment& env) override {
        // Every simulator a command makes goes through here: the command's options are copied, the
        // image is replaced by seed when one is set, and the result is kept both in gateway and in
        // live. gateway stays null while no command has asked for a simulator.
        env.makeSimulator = [this](const GatewaySimulatorOptions& options) {
            GatewaySimulatorOptions o = options;
            if (seed) {
                o.image = *seed;
            }
            gateway = std::make_shared<GatewaySimulator>(o);
            // The raw pointer is published atomically so that a helper thread can find the
            // simulator while Run is still executing on the test thread.
            live.store(gateway.get());
            return gateway;
        };
        env.usbEnumerator = usbEnumerator;  // none unless a test sets one: "not connected"
        env.simulatorVariable = simulatorVariable;
        // Each call records the prompt text and takes the next scripted answer. Answers are used
        // in order, one per prompt, so {"old", "fresh", "fresh"} answers current, new and repeat
        // in turn.
        env.askPassword = [this](const std::string& prompt) {
            prompts.push_back(prompt);
            // An exhausted queue yields a default PromptAnswer, which the command treats as having
            // no terminal to ask on.
            if (typed.empty()) {
                return PromptAnswer{};  // no terminal
            }
            std::string answer = typed.front();
            typed.pop_front();
            return PromptAnswer{PromptAnswer::Ending::kLine, answer};
        };
        // Short timeouts keep the no-answer and late-answer cases from slowing the suite.
        env.timeouts = LinkTimeouts{std::chrono::milliseconds(250), std::chrono::milliseconds(750)};
    }

    // Always writes the same pw.txt, so a later call overwrites the text an earlier call wrote.
    // Tests must pass the returned path before they write another password.
    std::string PasswordFile(const std::string& text) {
        test::WriteText(dir / "pw.txt", text);
        return Path("pw.txt");
    }

    // An empty function means no USB gateway is found, which the commands report as not connected.
    std::function<std::unique_ptr<HidEnumerator>()> usbEnumerator;  // stands in for USB
    std::shared_ptr<GatewaySimulator> gateway;  // the last simulated gateway a command used
    std::atomic<GatewaySimulator*> live{nullptr};  // the same, for a thread that acts while the command runs
    std::optional<GatewayImage> seed;           // stored in it at start
    const char* simulatorVariable = nullptr;
    std::deque<std::string> typed;  // answers at the password prompt
    // Every prompt text shown, accumulated across all Run calls of one test and never cleared.
    std::vector<std::string> prompts;
};

TEST_F(DeviceCommandsTest, ReadBacksUpTheGatewayAsGsmOrJson) {
    // The seed makes the simulator hold a known, non-default image, so the backup can be compared
    // byte for byte.
    seed = AsGateway(test::ArbitraryImage(3));
    const std::string pw = PasswordFile("s3cret\n");

    // The simulator option given before the command name.
    ASSERT_EQ(Run({"--simulator=password=s3cret", "read", "-o", Path("backup.gsm"), "--password-file", pw}), kExitOk)
        << err;
    EXPECT_EQ(out, "Configuration was read from \"Korvan\"\n");
    // The backup holds exactly the seeded bytes.
    EXPECT_EQ(ReadBytes(dir / "backup.gsm"), BytesOf(test::ArbitraryImage(3)));

    // Here the option follows the command name and the backup is JSON. Importing it back must
    // reproduce the same bytes, which checks the JSON round trip.
    ASSERT_EQ(Run({"read", "--simulator=password=s3cret", "-o", Path("backup.json"), "--password-file", pw}), kExitOk);
    ASSERT_EQ(Run({"import", Path("backup.json"), "-o", Path("again.gsm")}), kExitOk);
    EXPECT_EQ(ReadBytes(dir / "again.gsm"), BytesOf(test::ArbitraryImage(3)));

    // From the prompt, and from KORVAN_SIMULATOR instead of the option.
    simulatorVariable = "password=typed";
    // No password file is given, so the prompt is asked once and answered with the password the
    // variable configured.
    typed = {"typed"};
    ASSERT_EQ(Run({"read", "-o", Path("prompted.gsm")}), kExitOk) << err;
    // The two earlier runs used a password file, so this single prompt is all the list holds.
    EXPECT_EQ(prompts, std::vector<std::string>{"Password: "});
}

TEST_F(DeviceCommandsTest, ReadFailuresLeaveNoFile) {
    const std::string pw = PasswordFile("wrong\n");
    // Each case names the arguments, the exit status, and the start of the error text. Every case
    // must also leave no output file behind.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"wrong password", {"--simulator=password=right", "read", "-o", Path("x.gsm"), "--password-file", pw},
         kExitPassword, "korvan-cli: Password entered incorrectly\n"},
        {"no gateway", {"--simulator=plugged=0", "read", "-o", Path("x.gsm"), "--password-file", pw},
         kExitNotConnected, "korvan-cli: \"Korvan\" not connected\n"},
        {"no USB gateway", {"read", "-o", Path("x.gsm"), "--password-file", pw}, kExitNotConnected,
         "korvan-cli: \"Korvan\" not connected\n"},
        {"lost answer", {"--simulator=password=wrong,fault=noanswer:3:10", "read", "-o", Path("x.gsm"), "--password-file", pw},
         kExitDevice, "korvan-cli: Failed to read configuration from \"Korvan\" (unexpected answer while waiting for packet 10)\n"},
        {"old firmware", {"--simulator=version=263", "read", "-o", Path("x.gsm"), "--password-file", pw},
         kExitIncompatible,
         "korvan-cli: The version of KORVAN-X5 firmware is not compatible (version 263, this command needs 264)\n"},
        {"no terminal for the password", {"--simulator", "read", "-o", Path("x.gsm")}, kExitPassword,
         "korvan-cli: no terminal to ask for the password on; give it with --password-file FILE\n"},
        {"malformed simulator option", {"--simulator=latency=forever", "read", "-o", Path("x.gsm")}, kExitUsage,
         "korvan-cli: --simulator: "},
        {"search longer than the simulator allows", {"--simulator=search=61s", "read", "-o", Path("x.gsm")},
         kExitUsage,
         "korvan-cli: --simulator: option search: expected a duration of at most one minute (60s), such as 500ms, "
         "got \"61s\""},
    };
    // No case succeeds, so x.gsm must stay absent after each one. A case that created it would
    // also fail all later cases.
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), c.status) << c.name << ": " << err;
        // Only a prefix is compared, so the malformed-option case checks just its "korvan-cli:
        // --simulator: " beginning.
        EXPECT_EQ(err.substr(0, c.err.size()), c.err) << c.name;
        EXPECT_FALSE(fs::exists(dir / "x.gsm")) << c.name;
    }
}

// The password file is read no further than its first line, and only from a regular file: a folder
// is no empty password, /dev/zero no endless one, and a named pipe without a writer is not waited on.
// A password longer than the gateway's 20 characters is refused, never cut: cut, "...TU" would open
// the gateway whose password is "...T".
TEST_F(DeviceCommandsTest, APasswordFileThatIsNoPasswordIsRefused) {
    // Exactly the gateway's limit of 20 characters. Adding "U" gives the 21-character cases.
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    const std::string sim = "--simulator=password=" + twenty;
    // A named pipe that no one writes to. Opening it for reading would block, so the command must
    // refuse it without opening it.
    korvan::test::NamedPipe pipe(dir / "pipe.txt");
    ASSERT_TRUE(pipe.Made());
    test::WriteText(dir / "long.txt", twenty + "U\n");
    // 100000 characters with no line end must count as too long, not as a very long first line.
    test::WriteText(dir / "unended.txt", std::string(100000, 'x'));
    const std::string tooLong = "The password is too long: a password has at most 20 characters";
    // The same reason is given for a folder, a pipe and a device, each after its own path.
    const std::string notRegular = ": cannot be read (not a regular file (a folder, a named pipe or a device))\n";
    const struct {
        const char* name;
        std::string file;
        std::string input;  // standard input
        std::vector<std::string> typedAnswers;
        int status;
        std::string err;
    } cases[] = {
        {"folder", dir.string(), {}, {}, kExitInput, "korvan-cli: " + dir.string() + notRegular},
        {"endless device", "/dev/zero", {}, {}, kExitInput, "korvan-cli: /dev/zero" + notRegular},
        {"named pipe", pipe.String(), {}, {}, kExitInput, "korvan-cli: " + pipe.String() + notRegular},
        {"missing file", Path("none.txt"), {}, {}, kExitInput,
         "korvan-cli: " + Path("none.txt") + ": cannot be read (no such file)\n"},
        {"21 characters", Path("long.txt"), {}, {}, kExitPassword, "korvan-cli: " + Path("long.txt") + ": " + tooLong + "\n"},
        {"a line without end", Path("unended.txt"), {}, {}, kExitPassword,
         "korvan-cli: " + Path("unended.txt") + ": " + tooLong + "\n"},
        {"21 characters on standard input", "-", twenty + "U\n", {}, kExitPassword,
         "korvan-cli: standard input: " + tooLong + "\n"},
        {"zeros on standard input", "-", std::string(1 << 20, '\0'), {}, kExitPassword,
         "korvan-cli: standard input: " + tooLong + "\n"},
        {"21 characters typed", {}, {}, {twenty + "U"}, kExitPassword, "korvan-cli: " + tooLong + "\n"},
        {"many more typed", {}, {}, {std::string(257, 'A')}, kExitPassword, "korvan-cli: " + tooLong + "\n"},
    };
    // typed is reassigned for every case, so answers left over from one case never reach the next.
    for (const auto& c : cases) {
        typed.assign(c.typedAnswers.begin(), c.typedAnswers.end());
        // --lang en pins the messages to English, since err is compared in full here.
        std::vector<std::string> args{"--lang", "en", sim, "read", "-o", Path("x.gsm")};
        // A case without a file leaves out --password-file, so the password comes from the prompt
        // instead.
        if (!c.file.empty()) {
            args.insert(args.end(), {"--password-file", c.file});
        }
        EXPECT_EQ(Run(args, c.input), c.status) << c.name << ": " << err;
        EXPECT_EQ(err, c.err) << c.name;
        EXPECT_FALSE(fs::exists(dir / "x.gsm")) << c.name;
        // The last simulator made received no request. Each refusal happens before anything is
        // sent to the gateway.
        EXPECT_EQ(gateway->RequestsReceived(), 0u) << c.name;
    }
    EXPECT_FALSE(pipe.Rescued());

    // Twenty characters are a password, from a file with or without its line end, typed or on
    // standard input.
    test::WriteText(dir / "twenty.txt", twenty);
    // twenty.txt holds the twenty characters with no line end and is accepted.
    ASSERT_EQ(Run({sim, "read", "-o", Path("x.gsm"), "--password-file", Path("twenty.txt")}), kExitOk) << err;
    // Standard input is read only up to its first line: the trailing "\r\n" is dropped and "more"
    // is never used.
    ASSERT_EQ(Run({sim, "read", "-o", Path("y.gsm"), "--password-file", "-"}, twenty + "\r\nmore\n"), kExitOk) << err;
    typed = {twenty};
    // A typed 20-character answer is accepted too.
    ASSERT_EQ(Run({sim, "read", "-o", Path("z.gsm")}), kExitOk) << err;
}

TEST_F(DeviceCommandsTest, WriteSendsTheFileAndVerifiesIt) {
    ConfigImage image;
    // Starting from defaults and setting one incoming number gives an image that a default gateway
    // does not already hold.
    ResetToDefaults(image);
    IncomingNumber(image, 0).inUse().Set(1);
    IncomingNumber(image, 0).priority().Set(1);
    IncomingNumber(image, 0).number().Set("420603111222");
    image.Data()[12000] = 0x42;  // the reserved tail travels too
    // The same image is saved both as .gsm and as JSON, so both input forms can be written.
    const std::string file = SaveImage("site.gsm", image);
    test::WriteText(dir / "site.json", ExportImageText(image));

    ASSERT_EQ(Run({"--simulator=password=pw", "write", file, "--verify", "--password-file", PasswordFile("pw")}),
              kExitOk)
        << err;
    // --verify reads the configuration back and reports the byte count it compared.
    EXPECT_EQ(out, "Configuration was written to \"Korvan\"\nVerified: the gateway holds the 12288 bytes that were sent\n");
    // The gateway now holds exactly the file's bytes, the reserved tail byte included.
    EXPECT_EQ(gateway->Image(), AsGateway(image));

    // A bare --simulator with an empty password file succeeds here, so the default simulator
    // accepts the empty password. A JSON file is written the same way as .gsm.
    ASSERT_EQ(Run({"--simulator", "write", Path("site.json"), "--password-file", PasswordFile("")}), kExitOk) << err;
    EXPECT_EQ(gateway->Image(), AsGateway(image));
}

// A handle that garbles the first image byte of write packet 5 on its way to the gateway, as a
// faulty cable might: the gateway acknowledges the write, but holds another value.
class GarblingEnumerator : public HidEnumerator {
  public:
    // Wraps another enumerator. Enumeration is passed through unchanged, and only the devices it
    // opens are altered.
    explicit GarblingEnumerator(std::unique_ptr<HidEnumerator> inner) : inner_(std::move(inner)) {}
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override { return inner_->Enumerate(); }
    // A failed open, with no device, is returned as it came.
    HidOpenResult Open(const std::string& path) override {
        HidOpenResult opened = inner_->Open(path);
        if (opened.device) {
            opened.device = std::make_unique<Garbling>(std::move(opened.device));
        }
        return opened;
    }

  private:
    struct Garbling : HidDevice {
        explicit Garbling(std::unique_ptr<HidDevice> d) : device(std::move(d)) {}
        // Alters a copy of the report, never the caller's, and forwards every report, garbled or
        // not.
        HidTransfer Write(const Report& report) override {
            Report sent = report;
            // Only reports with command byte 2 whose first two payload bytes are 0 and 5 are
            // changed. Every other report goes through untouched.
            if (sent[kCommandByte] == 2 && sent[kPayloadOffset] == 0 && sent[kPayloadOffset + 1] == 5) {
                // Flips the lowest bit of the third payload byte, so for example 0x00 becomes
                // 0x01.
                sent[kPayloadOffset + 2] ^= 0x01;
            }
            return device->Write(sent);
        }
        HidTransfer Read(Report& report) override { return device->Read(report); }
        void FlushInput() override { device->FlushInput(); }
        void Close() override { device->Close(); }
        std::unique_ptr<HidDevice> device;
    };
    std::unique_ptr<HidEnumerator> inner_;
};

TEST_F(DeviceCommandsTest, VerifyReportsAGatewayThatHoldsOtherValues) {
    ConfigImage image;
    ResetToDefaults(image);
    const std::string file = SaveImage("site.gsm", image);
    // No --simulator option is given, so the command reaches the gateway through USB. The factory
    // is never called, and gateway keeps this instance for the checks below.
    gateway = std::make_shared<GatewaySimulator>();
    // The lambda reads gateway when the command enumerates, wrapping the simulator's own
    // enumerator in the garbling one.
    usbEnumerator = [this] {
        return std::make_unique<GarblingEnumerator>(GatewaySimulator::MakeEnumerator(gateway));
    };

    // The write itself is acknowledged, so only verification fails, with its own exit status.
    EXPECT_EQ(Run({"write", file, "--verify", "--password-file", PasswordFile("")}), kExitVerify);
    EXPECT_EQ(out, "Configuration was written to \"Korvan\"\n") << "written, but not verified";
    EXPECT_EQ(
        err.rfind("korvan-cli: verify: the gateway holds other values than were sent (1 differences; first: ",
                  0),
        0u)
        << err;
    GatewayImage expected = AsGateway(image);
    // The test expects the flipped byte at offset 5 * 32 = 160 of the gateway image. That places
    // 32 image bytes in each write packet, with packets counted from 0.
    expected[5 * 32] ^= 0x01;
    EXPECT_EQ(gateway->Image(), expected);

    // Without --verify the same write reports success: only reading back can tell.
    EXPECT_EQ(Run({"write", file, "--password-file", PasswordFile("")}), kExitOk) << err;
}

TEST_F(DeviceCommandsTest, WriteFailures) {
    ConfigImage invalid;
    ResetToDefaults(invalid);
    Relay(invalid, 1).ringAction().Set(kFunctionOn);  // rings without a priority
    const std::string bad = SaveImage("bad.gsm", invalid);
    ConfigImage valid;
    ResetToDefaults(valid);
    const std::string good = SaveImage("good.gsm", valid);
    const std::string pw = PasswordFile("pw");

    // The invalid configuration is refused with kExitNegative before any connection is attempted.
    EXPECT_EQ(Run({"--simulator=password=pw", "write", bad, "--password-file", pw}), kExitNegative);
    EXPECT_EQ(err, "korvan-cli: " + bad +
                       ": .relayOutputs[1].ringPriorities: Priority not chosen for controlling relay by ringing once\n");
    // No simulator was ever requested: validation happens before the gateway is looked for.
    EXPECT_EQ(gateway, nullptr);  // the gateway was not even looked for

    seed = AsGateway(test::ArbitraryImage(5));  // other than the file, so a write would show
    EXPECT_EQ(Run({"--simulator=password=other", "write", good, "--password-file", pw}), kExitPassword);
    EXPECT_EQ(err, "korvan-cli: Password entered incorrectly\n");
    // The gateway still holds the seed, so nothing was written after the refused password.
    EXPECT_EQ(gateway->Image(), *seed);

    // A late acknowledgement fails the write as a device error, and the message names
    // acknowledgement 6.
    EXPECT_EQ(Run({"--simulator=password=pw,fault=late:2:6:2s", "write", good, "--password-file", pw}), kExitDevice);
    EXPECT_EQ(err.rfind("korvan-cli: Failed to write configuration to \"Korvan\" (acknowledgement 6", 0), 0u) << err;

    EXPECT_EQ(Run({"--simulator=plugged=0", "write", good, "--password-file", pw}), kExitNotConnected);
}

TEST_F(DeviceCommandsTest, PasswordChange) {
    // From files: the current password, then the new one.
    const std::string old = PasswordFile("old");
    // The trailing "\r\n" is dropped, while the inner space belongs to the new password.
    test::WriteText(dir / "new.txt", "brand new\r\n");
    ASSERT_EQ(Run({"--simulator=password=old", "password", "--password-file", old, "--new-password-file",
                   Path("new.txt")}),
              kExitOk)
        << err;
    EXPECT_EQ(out, "Password changed successfully\n");
    EXPECT_EQ(gateway->Password(), "brand new");

    // At the prompt: current, new, and the new one again.
    typed = {"old", "fresh", "fresh"};
    // No option is given, so all three answers come from typed, in order.
    ASSERT_EQ(Run({"--simulator=password=old", "password"}), kExitOk) << err;
    EXPECT_EQ(gateway->Password(), "fresh");
    // The first run used files, so these three prompts are all the list holds.
    EXPECT_EQ(prompts, (std::vector<std::string>{"Current password: ", "New password: ", "Repeat the new password: "}));

    typed = {"old", "fresh", "fresch"};
    // A repeat that differs from the new password is refused before the gateway's password
    // changes.
    EXPECT_EQ(Run({"--simulator=password=old", "password"}), kExitPassword);
    EXPECT_EQ(err, "korvan-cli: Password confirmation does not match\n");
    EXPECT_EQ(gateway->Password(), "old");

    typed = {"wrong", "fresh", "fresh"};
    // A wrong current password refuses the change, even though new and repeat agree.
    EXPECT_EQ(Run({"--simulator=password=old", "password"}), kExitPassword);
    EXPECT_EQ(err, "korvan-cli: Password entered incorrectly\n");
    EXPECT_EQ(gateway->Password(), "old");

    typed = {"old", "", ""};
    // An empty new password is refused with kExitPassword, and the old one stays.
    EXPECT_EQ(Run({"--simulator=password=old", "password"}), kExitPassword);
    EXPECT_EQ(gateway->Password(), "old");

    EXPECT_EQ(Run({"--simulator=plugged=0", "password", "--password-file", old}), kExitNotConnected);
}

TEST_F(DeviceCommandsTest, VersionShowsBothVersionsAndTheName) {
    // The simulator's name and firmware version appear verbatim in the report. The name may
    // contain a space.
    ASSERT_EQ(Run({"--simulator=name=SITE 7,firmware=2.01", "version"}), kExitOk) << err;
    EXPECT_EQ(out,
              "Program version: 1.08f\nFirmware version: 2.01\nName of GSM gateway: SITE 7\nUSB version number: 264\n");

    // The program's own version is printed before the gateway is looked for, so it appears even
    // when the connection fails.
    EXPECT_EQ(Run({"--simulator=plugged=0", "version"}), kExitNotConnected);
    EXPECT_EQ(out, "Program version: 1.08f\n");
    EXPECT_EQ(err, "korvan-cli: \"Korvan\" not connected\n");

    EXPECT_EQ(Run({"--simulator=fault=noanswer:6:0", "version"}), kExitDevice);
    EXPECT_EQ(err, "korvan-cli: Communication with \"Korvan\" failed (no answer)\n");
}

// The full report the default simulator's diagnostics produce, one value per line.
const char* const kDiagnosticsLines =
    "Checking the Backup Battery: OK\n"
    "RF module initialization: OK\n"
    "GSM module verification: OK\n"
    "Check PIN status: OK\n"
    "GSM module initialization: OK\n"
    "Sending SMS text message after power recovery: OK\n"
    "Number of memory locations in the SIM: 250\n"
    "GSM signal strength: 77%\n"
    "IMEI: 352 099 001 234 567 8\n";

TEST_F(DeviceCommandsTest, DiagnosticsOnceOrWatching) {
    const std::string pw = PasswordFile("pw");
    // A single run prints the report once, with nothing else on standard output.
    ASSERT_EQ(Run({"--simulator=password=pw", "diagnostics", "--password-file", pw}), kExitOk) << err;
    EXPECT_EQ(out, kDiagnosticsLines);

    EXPECT_EQ(Run({"--simulator=password=other", "diagnostics", "--password-file", pw}), kExitPassword);
    EXPECT_EQ(err, "korvan-cli: Password entered incorrectly\n");
    EXPECT_EQ(Run({"--simulator=plugged=0", "diagnostics", "--password-file", pw}), kExitNotConnected);
}

// Three polls 20 ms apart, so --watch ends by itself instead of running until interrupted.
class WatchingDiagnostics : public DeviceCommandsTest {
    void Prepare(CliEnvironment& env) override {
        DeviceCommandsTest::Prepare(env);
        env.watchCount = 3;
        env.watchInterval = std::chrono::milliseconds(20);
    }
};

TEST_F(WatchingDiagnostics, GoesOnThroughALostGateway) {
    // The second poll finds the gateway unplugged; it is back for the third.
    ASSERT_EQ(Run({"--simulator=password=pw,fault=unplug:8:1:10ms", "diagnostics", "--watch", "--password-file",
                   PasswordFile("pw")}),
              kExitOk)
        << err;
    // The first and third reports, separated by a blank line. The failed second poll adds a
    // message to err but does not end the watch or change the exit status.
    EXPECT_EQ(out, std::string(kDiagnosticsLines) + "\n" + kDiagnosticsLines);
    EXPECT_NE(err.find("korvan-cli: "), std::string::npos);
}

TEST_F(DeviceCommandsTest, FirmwareUploadsTheFileWithProgress) {
    // A 34-byte header followed by 5000 bytes of firmware.
    std::vector<std::uint8_t> file(34 + 5000);
    for (std::size_t i = 0; i < file.size(); ++i) {
        // i * 7 truncated to a byte makes the content vary, so a shifted or misplaced block would
        // not compare equal.
        file[i] = static_cast<std::uint8_t>(i * 7);
    }
    test::WriteBytes(dir / "fw.bin", file);
    const std::string pw = PasswordFile("pw");

    ASSERT_EQ(Run({"--simulator=password=pw", "firmware", Path("fw.bin"), "--password-file", pw}), kExitOk) << err;
    EXPECT_EQ(out, "Firmware upgrade was completed successfully, wait till reset of KORVAN-X5\n");
    // Progress goes to standard error and starts at 0%.
    EXPECT_EQ(err.rfind("Firmware upload: 0%\n", 0), 0u) << err;
    EXPECT_NE(err.find("Firmware upload: 100%\n"), std::string::npos) << err;
    const auto uploaded = gateway->Firmware();
    // 5000 bytes fill two 4096-byte blocks, since 4096 < 5000 ≤ 8192, so the gateway receives 8192
    // bytes.
    ASSERT_EQ(uploaded.size(), 2u * 4096);
    // Only the 5000 file bytes after the header are compared. What fills the rest of the second
    // block is not checked.
    EXPECT_TRUE(std::equal(file.begin() + 34, file.end(), uploaded.begin()));

    EXPECT_EQ(Run({"--simulator=password=pw,fault=refusal:9:1:3", "firmware", Path("fw.bin"), "--password-file", pw}),
              kExitDevice);
    // Progress lines come first, so the message is cut from the first "korvan-cli: " on.
    EXPECT_EQ(err.substr(err.find("korvan-cli: ")), "korvan-cli: Firmware upgrade failed (error 3)\n");
    EXPECT_EQ(Run({"--simulator=password=other", "firmware", Path("fw.bin"), "--password-file", pw}), kExitPassword);
    EXPECT_EQ(Run({"--simulator=password=pw", "firmware", Path("none.bin"), "--password-file", pw}), kExitInput);
    EXPECT_EQ(err, "korvan-cli: Failed to read firmware file (" + Path("none.bin") + ": cannot be opened)\n");
    // A file no longer than the header is refused as input before any upload.
    test::WriteBytes(dir / "header.bin", std::vector<std::uint8_t>(34, 1));
    EXPECT_EQ(Run({"--simulator=password=pw", "firmware", Path("header.bin"), "--password-file", pw}), kExitInput);
    EXPECT_EQ(err, "korvan-cli: Failed to read firmware file (" + Path("header.bin") +
                       ": The file holds only the 34-byte header and no firmware image)\n");
}

// Stands for whatever handled SIGINT before the command; it must get the signal back afterwards
// and must not see the one meant for the upload.
std::atomic<int> earlierHandlerCalls{0};
// Counts calls in an extern "C" signal handler. earlierHandlerCalls is atomic because it is
// changed inside that handler.
extern "C" void EarlierHandler(int /*signal*/) {
    earlierHandlerCalls.fetch_add(1);
}

TEST_F(DeviceCommandsTest, CtrlCDuringTheFirmwareUploadCancelsItAsTheWindowDoes) {
    // 20 blocks at a millisecond per report: about three seconds unless the cancel works.
    test::WriteBytes(dir / "fw.bin", std::vector<std::uint8_t>(34 + 20 * 4096, 0x5A));
    // Twenty 4096-byte blocks behind the header give the upload enough reports to still be running
    // when the signal arrives.
    const std::string pw = PasswordFile("pw");
    const auto before = std::signal(SIGINT, EarlierHandler);
    // Polls the guard up to 10000 times, at least 1 ms apart, and raises SIGINT only once the
    // guard is armed. If the command fails before arming it, nothing is raised and the thread just
    // ends.
    std::thread user([] {
        // Only once the upload is under way (a command that failed earlier never arms the guard).
        for (int waited = 0; waited < 10000 && !InterruptGuard::Armed(); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (InterruptGuard::Armed()) {
            std::raise(SIGINT);
        }
    });
    // latency=1ms slows every report, so the upload is still in progress when the signal is
    // raised.
    const int status =
        Run({"--simulator=password=pw,latency=1ms", "firmware", Path("fw.bin"), "--password-file", pw});
    // Joined before any check, so the thread has finished raising, or given up, by the time
    // results are inspected.
    user.join();

    EXPECT_EQ(status, kExitDevice);
    ASSERT_NE(err.find("korvan-cli: "), std::string::npos) << err;
    // Said as a cancel, not as the failure (error 2630) the window's progress dialog reports.
    EXPECT_EQ(err.substr(err.find("korvan-cli: ")),
              "korvan-cli: firmware upload cancelled (Ctrl+C); the firmware was not upgraded\n");
    // The cancel stopped the upload before the gateway took the whole image.
    EXPECT_TRUE(gateway->Firmware().empty());  // the gateway never took the whole image
    // The guard is disarmed again once the command returns.
    EXPECT_FALSE(InterruptGuard::Armed());
    // The signal went to the guard, never to the handler that was installed before.
    EXPECT_EQ(earlierHandlerCalls.load(), 0);
    // std::signal returns the handler that was in place, which must be EarlierHandler again. The
    // same call also puts back the handler from before the test.
    EXPECT_EQ(std::signal(SIGINT, before), &EarlierHandler);  // the earlier handler is back
}

TEST_F(DeviceCommandsTest, MessagesFollowTheLanguage) {
    EXPECT_EQ(Run({"--lang", "cs", "--simulator=plugged=0", "read", "-o", Path("x.gsm")}), kExitNotConnected);
    // rfind without a position finds the last occurrence. Its being 0 means the prefix appears
    // once, at the start.
    EXPECT_EQ(err.rfind("korvan-cli: "), 0u);
    // In Czech the English wording must not appear.
    EXPECT_EQ(err.find("not connected"), std::string::npos) << err;
}

// ---- The service commands: sim, search, tavrel.

// Presses Ctrl+C once the command waits for the gateway (a command that failed earlier never arms
// the guard, and then nothing is pressed).
std::thread PressCtrlCWhileWaiting() {
    // The caller must join the returned thread. Waiting is bounded by 10000 polls of at least 1 ms
    // each.
    return std::thread([] {
        for (int waited = 0; waited < 10000 && !InterruptGuard::Armed(); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (InterruptGuard::Armed()) {
            std::raise(SIGINT);
        }
    });
}

// The last line on standard error that the program wrote as its own.
std::string LastFailure(const std::string& err) {
    // Searching from the end skips progress, stage and prompt lines written earlier. An err
    // without the prefix yields an empty string.
    const std::size_t at = err.rfind("korvan-cli: ");
    return at == std::string::npos ? std::string() : err.substr(at);
}

TEST_F(DeviceCommandsTest, SimGoesThroughTheStagesWithEnterForTheSwap) {
    // The "\n" on standard input is the Enter that confirms the card swap. signoff and cardread
    // set how long each stage takes.
    ASSERT_EQ(Run({"--simulator=password=pw,signoff=30ms,cardread=30ms", "sim", "--password-file", PasswordFile("pw")},
                  "\n"),
              kExitOk)
        << err;
    EXPECT_EQ(out, "SIM card read\n");
    // Stage messages and the Enter prompt go to standard error, leaving only the result on
    // standard output.
    EXPECT_EQ(err,
              "Signing off of GSM network (Ctrl+C cancels)\n"
              "Change the SIM card now, then press Enter (Ctrl+C ends the program): "
              "Reading SIM card after change (Ctrl+C cancels)\n");
    EXPECT_EQ(gateway->RequestsReceived(), 2u);  // sign off, card changed

    // The password from the prompt; it and the Enter share nothing.
    typed = {"pw"};
    ASSERT_EQ(Run({"--simulator=password=pw,signoff=0ms,cardread=0ms", "sim"}, "\n"), kExitOk) << err;
    // The first run used a file, so this is the only prompt recorded.
    EXPECT_EQ(prompts, std::vector<std::string>{"Password: "});
}

TEST_F(DeviceCommandsTest, SimFailures) {
    const std::string pw = PasswordFile("pw");
    const struct {
        const char* name;
        std::string simulator;
        bool passwordFile;
        std::string input;
        int status;
        std::string err;
        // How many requests the last simulator received by the time the command ended.
        std::uint64_t requests;  // what reached the gateway
    } cases[] = {
        {"wrong password", "password=other", true, "\n", kExitPassword, "korvan-cli: Password entered incorrectly\n", 1},
        {"no gateway", "plugged=0", true, "\n", kExitNotConnected, "korvan-cli: \"Korvan\" not connected\n", 0},
        {"no terminal for the password", "password=pw", false, "\n", kExitPassword,
         "korvan-cli: no terminal to ask for the password on; give it with --password-file FILE\n", 0},
        {"sign-off unanswered", "password=pw,fault=noanswer:7:0", true, "\n", kExitDevice,
         "korvan-cli: Failed to write configuration to \"Korvan\" (the sign-off request was not taken or not "
         "answered)\n",
         1},
        {"card change not taken", "password=pw,signoff=0ms,fault=stall:7:1", true, "\n", kExitDevice,
         "korvan-cli: Communication with \"Korvan\" failed (the card change was not taken)\n", 1},  // the stalled request never arrives
        {"no Enter", "password=pw,signoff=0ms", true, "", kExitDevice,
         "korvan-cli: standard input ended before the card change was confirmed; the new card was not read\n", 1},
    };
    // Every case uses a simulator, so gateway is never null here. The no-gateway and no-terminal
    // cases expect no request at all.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--simulator=" + c.simulator, "sim"};
        if (c.passwordFile) {
            args.insert(args.end(), {"--password-file", pw});
        }
        EXPECT_EQ(Run(args, c.input), c.status) << c.name << ": " << err;
        // Only the last program line is compared, so stage messages printed before the failure do
        // not matter.
        EXPECT_EQ(LastFailure(err), c.err) << c.name;
        EXPECT_EQ(gateway->RequestsReceived(), c.requests) << c.name;
    }
}

TEST_F(DeviceCommandsTest, CtrlCWhileTheGatewaySignsOffCancelsWithoutAWordToIt) {
    std::thread user = PressCtrlCWhileWaiting();
    // A 60-second sign-off keeps the command waiting until the thread presses Ctrl+C.
    const int status = Run({"--simulator=password=pw,signoff=60000ms", "sim", "--password-file", PasswordFile("pw")});
    user.join();
    EXPECT_EQ(status, kExitDevice);
    EXPECT_EQ(LastFailure(err), "korvan-cli: SIM card replacement cancelled (Ctrl+C); the new card was not read\n");
    // Cancelling adds no request: the gateway got only the sign-off.
    EXPECT_EQ(gateway->RequestsReceived(), 1u);  // the sign-off only
    EXPECT_FALSE(InterruptGuard::Armed());
}

// A configuration whose RF input 3 (index 2) holds a sensor of `type`, saved as `name`.
ConfigImage SensorImage(std::uint8_t type) {
    ConfigImage image;
    ResetToDefaults(image);
    // Index 2 is the input the commands call 3, as in "search 3".
    RfInput(image, 2).sensorType().Set(type);
    return image;
}

TEST_F(DeviceCommandsTest, SearchStoresTheFoundAddressAndSuffixIntoTheFile) {
    const std::string pw = PasswordFile("pw");
    const ConfigImage before = SensorImage(kSensorFob);
    test::WriteBytes(dir / "site.gsm", BytesOf(before));
    // The simulator reports address 123456 with suffix 1 for a fob on input 3.
    ASSERT_EQ(Run({"--simulator=password=pw,search=20ms,address=123456,suffix=1", "search", "3", Path("site.gsm"),
                   "--password-file", pw}),
              kExitOk)
        << err;
    // For this sensor type the suffix is shown after a slash.
    EXPECT_EQ(out, "RF detector found, RF address: 123456/1\n");
    EXPECT_EQ(err, "Searching for detector (Ctrl+C cancels)\n");
    ConfigImage expected = before;
    // The digits shown are stored as a hexadecimal value, so "123456" becomes 0x123456.
    RfInput(expected, 2).rfAddress().Set(0x123456);
    RfInput(expected, 2).addressSuffix().Set(1);
    // Only the address and the suffix differ from the file as it was before.
    EXPECT_EQ(ReadBytes(dir / "site.gsm"), BytesOf(expected));  // the address and suffix, nothing else

    // The JSON form stays JSON; a type other than 5 shows no suffix, yet it is stored.
    const ConfigImage other = SensorImage(kSensorNt31);
    test::WriteBytes(dir / "other.gsm", BytesOf(other));
    // A JSON copy of the other image, so the search must update JSON and keep it JSON.
    ASSERT_EQ(Run({"export", Path("other.gsm"), "-o", Path("site.json")}), kExitOk) << err;
    ASSERT_EQ(Run({"--simulator=password=pw,search=0ms,address=1A2B,suffix=1", "search", "3", Path("site.json"),
                   "--password-file", pw}),
              kExitOk)
        << err;
    EXPECT_EQ(out, "RF detector found, RF address: 1A2B\n");
    // Importing the updated JSON shows what the search stored, the suffix included.
    ASSERT_EQ(Run({"import", Path("site.json"), "-o", Path("back.gsm")}), kExitOk) << err;
    expected = other;
    RfInput(expected, 2).rfAddress().Set(0x1A2B);
    RfInput(expected, 2).addressSuffix().Set(1);
    EXPECT_EQ(ReadBytes(dir / "back.gsm"), BytesOf(expected));
}

TEST_F(DeviceCommandsTest, SearchFailuresLeaveTheFileAsItWas) {
    const std::string pw = PasswordFile("pw");
    // A file with a radio sensor on input 3, against which every failure is checked for leaving it
    // byte-for-byte intact.
    const auto original = BytesOf(SensorImage(kSensorNt3334));
    test::WriteBytes(dir / "site.gsm", original);
    const std::string site = Path("site.gsm");
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"wrong password", {"--simulator=password=other,search=0ms", "search", "3", site, "--password-file", pw},
         kExitPassword, "korvan-cli: Password entered incorrectly\n"},
        {"no gateway", {"--simulator=plugged=0", "search", "3", site, "--password-file", pw}, kExitNotConnected,
         "korvan-cli: \"Korvan\" not connected\n"},
        {"start not taken", {"--simulator=password=pw,fault=stall:4:0", "search", "3", site, "--password-file", pw},
         kExitDevice, "korvan-cli: Communication with \"Korvan\" failed (the search request was not taken)\n"},
        {"input without a radio sensor", {"--simulator=password=pw", "search", "1", site, "--password-file", pw},
         kExitInput,
         "korvan-cli: " + site +
             ": RF input 1 has sensor type 0, which learns no address from the air; give it a sensor type from 1 to "
             "6 first\n"},
        {"no such input", {"--simulator", "search", "11", site}, kExitUsage, "korvan-cli: input: Value 11 not in range"},
        {"standard input", {"--simulator", "search", "3", "-"}, kExitUsage,
         "korvan-cli: search stores the address into a file; standard input cannot be written back\n"},
    };
    // Each case must keep site.gsm unchanged, whatever stage the failure happens at.
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), c.status) << c.name << ": " << err;
        // A prefix of the last program line is compared, so the range message for input 11 is
        // checked only up to "in range".
        EXPECT_EQ(LastFailure(err).substr(0, c.err.size()), c.err) << c.name;
        EXPECT_EQ(ReadBytes(dir / "site.gsm"), original) << c.name;
    }
    // A missing file is an input error and is not created by the failed command.
    EXPECT_EQ(Run({"--simulator", "search", "3", Path("none.gsm")}), kExitInput);
    EXPECT_FALSE(fs::exists(dir / "none.gsm"));
}

TEST_F(DeviceCommandsTest, CtrlCDuringTheSearchTellsTheGatewayToStop) {
    const auto original = BytesOf(SensorImage(kSensorNt35));
    test::WriteBytes(dir / "site.gsm", original);
    std::thread user = PressCtrlCWhileWaiting();
    // A 60-second search keeps the command waiting until the thread presses Ctrl+C.
    const int status = Run({"--simulator=password=pw,search=60000ms", "search", "3", Path("site.gsm"),
                            "--password-file", PasswordFile("pw")});
    user.join();
    EXPECT_EQ(status, kExitDevice);
    EXPECT_EQ(LastFailure(err), "korvan-cli: detector search cancelled (Ctrl+C); " + Path("site.gsm") + " is unchanged\n");
    // After Ctrl+C the command sends a stop request, giving two requests in all.
    EXPECT_EQ(gateway->RequestsReceived(), 2u);  // start, stop
    // The cancelled search leaves the file unchanged.
    EXPECT_EQ(ReadBytes(dir / "site.gsm"), original);
    EXPECT_FALSE(InterruptGuard::Armed());
}

// The gateway unplugged while its stage report or its search answer is awaited: the command says so
// instead of waiting for ever.
TEST_F(DeviceCommandsTest, AGatewayLostWhileWaitedForEndsTheCommand) {
    // The search command needs a file with a radio sensor on input 3. It must still be unchanged
    // after both commands.
    const auto original = BytesOf(SensorImage(kSensorFob));
    test::WriteBytes(dir / "site.gsm", original);
    const std::string pw = PasswordFile("pw");
    // Both commands wait 60 seconds for the gateway, long enough for the thread to unplug it
    // mid-wait.
    const std::vector<std::vector<std::string>> commands = {
        {"--simulator=password=pw,signoff=60000ms", "sim", "--password-file", pw},
        {"--simulator=password=pw,search=60000ms", "search", "3", Path("site.gsm"), "--password-file", pw},
    };
    for (const auto& args : commands) {
        // Cleared so the thread cannot act on the simulator of the previous command.
        live.store(nullptr);
        std::atomic<bool> done{false};
        // Runs beside the command: it unplugs this command's simulator once a request has arrived
        // and the guard is armed, then presses Ctrl+C only if the command still has not returned.
        std::thread unplug([this, &done] {
            // Once the command waits: the request is in and the guard for Ctrl+C armed.
            for (int waited = 0; waited < 10000; ++waited) {
                GatewaySimulator* g = live.load();
                if (g != nullptr && g->RequestsReceived() >= 1 && InterruptGuard::Armed()) {
                    g->SetPlugged(false);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // A command that went on waiting for the lost gateway is ended by Ctrl+C, which it then
            // reports instead of the loss.
            for (int waited = 0; waited < 10000 && !done.load(); ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Ctrl+C ends a command that kept waiting, so the test cannot hang. The expected
            // message below then fails, since a cancel is reported instead of the loss.
            if (!done.load() && InterruptGuard::Armed()) {
                std::raise(SIGINT);
            }
        });
        const int status = Run(args);
        // Set once Run has returned, so the thread's fallback never raises SIGINT after the
        // command is over.
        done.store(true);
        unplug.join();
        EXPECT_EQ(status, kExitDevice) << args[1] << ": " << err;
        // The simulated back end saw it unplugged: the line says the gateway was disconnected.
        EXPECT_EQ(LastFailure(err),
                  "korvan-cli: \"Korvan\" was disconnected (the gateway went away while it was waited for)\n")
            << args[1];
    }
    // Neither command changed the file.
    EXPECT_EQ(ReadBytes(dir / "site.gsm"), original);
}

TEST_F(DeviceCommandsTest, TavrelSendsTheActionWithoutAPassword) {
    // No password file and no prompt: tavrel sends its action without one.
    ASSERT_EQ(Run({"--simulator=password=pw", "tavrel", "10"}), kExitOk) << err;
    EXPECT_EQ(out, "Assignment to Tavrel sent\n");
    // Action 10 reaches the gateway as 9, one less than given, so actions 1 to 10 travel as 0 to
    // 9.
    EXPECT_EQ(gateway->LastTavrelAction(), std::optional<std::uint8_t>(9));
    EXPECT_TRUE(prompts.empty());

    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"no gateway", {"--simulator=plugged=0", "tavrel", "1"}, kExitNotConnected,
         "korvan-cli: \"Korvan\" not connected\n"},
        {"not taken", {"--simulator=fault=stall:10:0", "tavrel", "1"}, kExitDevice,
         "korvan-cli: Communication with \"Korvan\" failed (the request was not taken)\n"},
        {"action 0", {"--simulator", "tavrel", "0"}, kExitUsage, "korvan-cli: action: Value 0 not in range 1 to 10"},
        {"action 11", {"--simulator", "tavrel", "11"}, kExitUsage, "korvan-cli: action: Value 11 not in range 1 to 10"},
    };
    // The range errors are checked by prefix of the last program line, as are the connection
    // failures.
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), c.status) << c.name << ": " << err;
        EXPECT_EQ(LastFailure(err).substr(0, c.err.size()), c.err) << c.name;
    }
}

}  // namespace
}  // namespace korvan::cli
