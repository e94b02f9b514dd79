// The device commands as the window and the command line run them, against the simulated gateway:
// their first steps, what each leaves in the image, the gateway and the password field, and what
// they ask of the caller.

#include "commands/device_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ops/password.h"
#include "runner_fixture.h"

namespace korvan::test {
namespace {

using namespace std::chrono_literals;

// Wraps raw gateway bytes in a ConfigImage through Replace, so the write runner gets an image to
// send and the read-back targets start with known content whose survival or overwrite the tests
// can check.
ConfigImage ImageOf(const GatewayImage& bytes) {
    ConfigImage image;
    image.Replace(bytes);
    return image;
}

// A firmware file of `imageSize` bytes after its header, read as the upgrade reads it.
FirmwareImage Firmware(std::size_t imageSize) {
    // The file is the header followed by `imageSize` image bytes, so BuildFirmwareImage reads a
    // full header before the image it keeps.
    std::vector<std::uint8_t> file(kFirmwareFileHeaderSize + imageSize);
    for (std::size_t i = 0; i < file.size(); ++i) {
        // The byte at i is (i*13 + 5 + i/4096) & 0xFF: i=0 gives 5, i=1 gives 18, and i=4096 gives
        // (53248 + 5 + 1) & 0xFF = 6 because 53248 is 208*256. The i/4096 term shifts the pattern
        // by one every 4096 bytes, so the stretches of the file differ from each other.
        file[i] = static_cast<std::uint8_t>((i * 13 + 5 + i / 4096) & 0xFF);
    }
    FirmwareImage image;
    // EXPECT rather than ASSERT because the helper returns a value; a failed build is recorded and
    // the test goes on with whatever the image holds.
    EXPECT_EQ(BuildFirmwareImage(file, image), FirmwareFileOutcome::kRead);
    return image;
}

using DeviceRunner = RunnerFixture;

// ---- First steps

enum class Command { kRead, kWrite, kVersion, kDiagnostics };

// Gives each command a label for the failure messages of the table-driven test. The "?" after the
// switch covers any value outside the four enumerators and gives the function a return on every
// path.
const char* NameOf(Command command) {
    switch (command) {
        case Command::kRead:
            return "read";
        case Command::kWrite:
            return "write";
        case Command::kVersion:
            return "version";
        case Command::kDiagnostics:
            return "diagnostics";
    }
    return "?";
}

// The two facts the first-steps test compares for every runner. The defaults (kNotConnected, not
// done) are what RunCommand returns for a value outside the enum.
struct Started {
    CommandStart start = CommandStart::kNotConnected;
    bool done = false;  // kReady: the conversation that followed succeeded (diagnostics: none follows)
};

// Calls the runner that belongs to `command` and reduces its result to Started: the start status,
// plus whether the read, write or version conversation reached its success outcome.
Started RunCommand(Command command, CommandDevice& device, CommandCaller& caller) {
    switch (command) {
        case Command::kRead: {
            ConfigImage image;
            const ReadCommandResult result = RunConfigurationRead(device, caller, image);
            return {result.start, result.read.outcome == ReadOutcome::kRead};
        }
        case Command::kWrite: {
            // The write sends PatternImage(8); only whether the write reports kWritten matters
            // here.
            const WriteCommandResult result = RunConfigurationWrite(device, caller, ImageOf(PatternImage(8)));
            return {result.start, result.write.outcome == WriteOutcome::kWritten};
        }
        case Command::kVersion: {
            const VersionCommandResult result = RunVersionQuery(device, caller);
            return {result.start, result.version.outcome == VersionOutcome::kAnswered};
        }
        case Command::kDiagnostics:
            // Diagnostics only has a start step, so `done` is set to true and the check on it
            // passes whenever the start is kReady.
            return {BeginDiagnostics(device, caller), true};
    }
    return {};
}

TEST_F(DeviceRunner, FirstStepsOpenTheGatewayCheckItsVersionAndPassThePasswordGate) {
    constexpr CommandStart kReady = CommandStart::kReady;
    struct Expected {
        CommandStart start;
        int passwordAsks;
    };
    // Each row gives the expected start and password-ask count for all four commands. Per the
    // rows, the version query never asks for a password and starts on a different USB version.
    // Read and write refuse a different USB version before asking anything. Diagnostics starts on
    // a different USB version but still asks for a password unless the session already has one.
    const struct {
        const char* name;
        bool plugged;
        std::uint16_t usbVersion;
        bool authorized;  // the session already has its password
        bool password;    // the caller gives one when asked
        Expected read, write, query, diagnostics;
    } cases[] = {
        {"no gateway", false, kCompatibleDeviceVersion, false, true,
         {CommandStart::kNotConnected, 0}, {CommandStart::kNotConnected, 0}, {CommandStart::kNotConnected, 0},
         {CommandStart::kNotConnected, 0}},
        {"another USB version", true, kCompatibleDeviceVersion + 1, false, true,
         {CommandStart::kIncompatibleVersion, 0}, {CommandStart::kIncompatibleVersion, 0}, {kReady, 0}, {kReady, 1}},
        {"an older USB version", true, kCompatibleDeviceVersion - 1, true, true,
         {CommandStart::kIncompatibleVersion, 0}, {CommandStart::kIncompatibleVersion, 0}, {kReady, 0}, {kReady, 0}},
        {"no password", true, kCompatibleDeviceVersion, false, false,
         {CommandStart::kNoPassword, 1}, {CommandStart::kNoPassword, 1}, {kReady, 0}, {CommandStart::kNoPassword, 1}},
        {"password asked", true, kCompatibleDeviceVersion, false, true, {kReady, 1}, {kReady, 1}, {kReady, 0}, {kReady, 1}},
        {"session authorized", true, kCompatibleDeviceVersion, true, false, {kReady, 0}, {kReady, 0}, {kReady, 0},
         {kReady, 0}},
    };
    for (const auto& c : cases) {
        for (const Command command : {Command::kRead, Command::kWrite, Command::kVersion, Command::kDiagnostics}) {
            const std::string name = std::string(c.name) + ", " + NameOf(command);
            GatewaySimulatorOptions options = Options();
            options.plugged = c.plugged;
            options.versionNumber = c.usbVersion;
            // Reconnects with this row's options on every iteration, so each command runs against
            // a fresh gateway and link.
            Connect(options);
            // The field is wiped first and filled with "pw" only for authorized rows, so its
            // content agrees with the session flag set just below.
            WipePasswordField(link);
            if (c.authorized) {
                SetPasswordField(link, u"pw");
            }
            link.SetSessionAuthorized(c.authorized);
            ScriptedCaller caller;
            // With no password stored, ScriptedCaller::AskPassword counts the ask and returns
            // false. That is the refusal the "no password" row expects to end in kNoPassword.
            if (!c.password) {
                caller.password.reset();
            }
            CommandDevice device = Device();

            const Started started = RunCommand(command, device, caller);
            const Expected& expected = command == Command::kRead    ? c.read
                                       : command == Command::kWrite ? c.write
                                       : command == Command::kVersion ? c.query
                                                                      : c.diagnostics;
            EXPECT_EQ(started.start, expected.start) << name;
            EXPECT_EQ(caller.passwordAsks, expected.passwordAsks) << name;
            // A ready start must be followed by a successful conversation. Except for the version
            // query, which never asks for a password, the session must be authorized afterwards.
            if (started.start == kReady) {
                EXPECT_TRUE(started.done) << name;
                EXPECT_TRUE(command == Command::kVersion || link.SessionAuthorized()) << name;
            } else {
                // A start that fails leaves everything as it was set up: no request, no
                // conversation, no write question, and an unchanged session flag and password
                // field.
                EXPECT_EQ(gateway->RequestsReceived(), 0u) << name;  // not a word to the gateway
                EXPECT_EQ(caller.conversations, 0) << name;
                EXPECT_EQ(caller.writeQuestions, 0) << name;
                EXPECT_EQ(link.SessionAuthorized(), c.authorized) << name;
                EXPECT_EQ(PasswordInField(), c.authorized ? "pw" : "") << name;
            }
        }
    }
}

// ---- Read

TEST_F(DeviceRunner, ReadReplacesTheImageOnlyWhenItSucceeds) {
    const struct {
        const char* name;
        std::u16string password;
        ReadOutcome outcome;
        GatewayImage after;
        bool authorized;
        std::string field;
    } cases[] = {
        {"right password", u"pw", ReadOutcome::kRead, PatternImage(3), true, "pw"},
        // A refused password goes: the next command asks again instead of sending it once more.
        {"wrong password", u"pq", ReadOutcome::kWrongPassword, PatternImage(9), false, ""},
    };
    for (const auto& c : cases) {
        Connect(Options());
        gateway->SetImage(PatternImage(3));
        link.SetSessionAuthorized(false);
        ScriptedCaller caller;
        caller.password = c.password;
        // Prefilled with PatternImage(9), which differs from the gateway's PatternImage(3), so the
        // check below shows whether the read overwrote the image or left it alone.
        ConfigImage image = ImageOf(PatternImage(9));
        CommandDevice device = Device();

        const ReadCommandResult result = RunConfigurationRead(device, caller, image);
        EXPECT_EQ(result.start, CommandStart::kReady) << c.name;
        EXPECT_EQ(result.read.outcome, c.outcome) << c.name;
        EXPECT_TRUE(std::ranges::equal(image.Data(), c.after)) << c.name;
        EXPECT_EQ(link.SessionAuthorized(), c.authorized) << c.name;
        EXPECT_EQ(PasswordInField(), c.field) << c.name;
        if (!c.authorized) {
            // The whole 21-byte field must be zero after a refusal, not just its first byte, which
            // is all PasswordInField would show.
            EXPECT_EQ(PasswordField(), (std::array<std::uint8_t, kPasswordFieldSize>{})) << c.name;
        }
        // The wrong password still costs one conversation: the refusal comes back from the
        // gateway, not from a check made before sending.
        EXPECT_EQ(caller.conversations, 1) << c.name;

        // A second read shows whether the password is asked again. An authorized session keeps the
        // count at 1; after a refusal the count reaches 2.
        RunConfigurationRead(device, caller, image);
        EXPECT_EQ(caller.passwordAsks, c.authorized ? 1 : 2) << c.name;
    }
}

// ---- Write

TEST_F(DeviceRunner, AWriteTheCallerIsNotReadyForSendsNothing) {
    // No Connect here: the test uses the connection the fixture builds from Options() in its
    // constructor.
    gateway->SetImage(PatternImage(3));
    link.SetSessionAuthorized(false);
    ScriptedCaller caller;
    caller.readyToWrite = false;
    CommandDevice device = Device();
    ConfigImage readBack = ImageOf(PatternImage(5));

    const WriteCommandResult result = RunConfigurationWrite(device, caller, ImageOf(PatternImage(42)), &readBack);
    EXPECT_EQ(result.start, CommandStart::kDeclined);
    EXPECT_EQ(caller.passwordAsks, 1);  // asked once the gateway is open and the password given
    EXPECT_EQ(caller.writeQuestions, 1);
    // A declined write sends nothing at all: the gateway keeps PatternImage(3) and the read-back
    // target keeps PatternImage(5).
    EXPECT_EQ(caller.conversations, 0);
    EXPECT_FALSE(result.readBack);
    EXPECT_EQ(gateway->RequestsReceived(), 0u);
    EXPECT_EQ(gateway->Image(), PatternImage(3));
    EXPECT_TRUE(std::ranges::equal(readBack.Data(), PatternImage(5)));
}

TEST_F(DeviceRunner, AWriteWithReadBackGivesBackTheWrittenImage) {
    const struct {
        const char* name;
        std::u16string password;
        bool readBack;
        WriteOutcome outcome;
        GatewayImage stored;    // the gateway's image afterwards
        GatewayImage readInto;  // the read-back image afterwards
        int conversations;
        bool authorized;
    } cases[] = {
        {"read back", u"pw", true, WriteOutcome::kWritten, PatternImage(42), PatternImage(42), 2, true},
        {"no read-back", u"pw", false, WriteOutcome::kWritten, PatternImage(42), PatternImage(5), 1, true},
        // A write that failed is not read back.
        {"wrong password", u"pq", true, WriteOutcome::kWrongPassword, PatternImage(3), PatternImage(5), 1, false},
    };
    for (const auto& c : cases) {
        Connect(Options());
        gateway->SetImage(PatternImage(3));
        link.SetSessionAuthorized(false);
        ScriptedCaller caller;
        caller.password = c.password;
        CommandDevice device = Device();
        // Prefilled with PatternImage(5), so the rows can tell a read-back that copied the written
        // PatternImage(42) from one that never happened.
        ConfigImage readBack = ImageOf(PatternImage(5));

        const WriteCommandResult result =
            RunConfigurationWrite(device, caller, ImageOf(PatternImage(42)), c.readBack ? &readBack : nullptr);
        EXPECT_EQ(result.start, CommandStart::kReady) << c.name;
        EXPECT_EQ(result.write.outcome, c.outcome) << c.name;
        // The read-back is a second conversation, so `readBack` is expected true exactly in the
        // row that counts two conversations.
        EXPECT_EQ(result.readBack, c.conversations == 2) << c.name;
        if (result.readBack) {
            EXPECT_EQ(result.verify.outcome, ReadOutcome::kRead) << c.name;
        }
        // The gateway holds the written PatternImage(42) after a successful write and keeps
        // PatternImage(3) after a refused one.
        EXPECT_EQ(gateway->Image(), c.stored) << c.name;
        EXPECT_TRUE(std::ranges::equal(readBack.Data(), c.readInto)) << c.name;
        EXPECT_EQ(caller.conversations, c.conversations) << c.name;
        EXPECT_EQ(link.SessionAuthorized(), c.authorized) << c.name;
        EXPECT_EQ(PasswordInField(), c.authorized ? "pw" : "") << c.name;
    }
}

// ---- Password change

TEST_F(DeviceRunner, PasswordChangeChecksTheNewPasswordBeforeAnythingIsSent) {
    const struct {
        const char* name;
        std::u16string oldPassword, newPassword, confirmation;
        NewPasswordCheck check;
        PasswordChangeOutcome outcome;
        std::string gatewayPassword;  // afterwards
        bool authorized;
        std::string field;
        std::uint64_t requests;
    } cases[] = {
        // A password cannot be removed; whoever tried gives it again before the next command.
        {"empty", u"pw", u"", u"", NewPasswordCheck::kEmpty, PasswordChangeOutcome::kNotSent, "pw", false, "", 0},
        {"mismatch", u"pw", u"new1", u"New1", NewPasswordCheck::kMismatch, PasswordChangeOutcome::kNotSent, "pw", true,
         "pw", 0},
        {"changed", u"pw", u"new1", u"new1", NewPasswordCheck::kAcceptable, PasswordChangeOutcome::kChanged, "new1",
         true, "new1", 1},
        {"wrong old password", u"pq", u"new1", u"new1", NewPasswordCheck::kAcceptable,
         PasswordChangeOutcome::kRejected, "pw", false, "", 1},
    };
    for (const auto& c : cases) {
        Connect(Options());
        // Every row starts from an authorized session carrying "pw", so the rows show what each
        // outcome does to that state.
        SetPasswordField(link, u"pw");
        link.SetSessionAuthorized(true);
        ScriptedCaller caller;
        CommandDevice device = Device();
        // The change runner is given a gateway that is already open; this precondition is asserted
        // so a failed open stops the row.
        ASSERT_EQ(OpenGateway(device, false), CommandStart::kReady) << c.name;

        const PasswordCommandResult result =
            RunPasswordChange(device, caller, c.oldPassword, c.newPassword, c.confirmation);
        EXPECT_EQ(result.check, c.check) << c.name;
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(gateway->Password(), c.gatewayPassword) << c.name;
        EXPECT_EQ(gateway->RequestsReceived(), c.requests) << c.name;
        // One conversation per request sent: none for the two rows refused locally, one for the
        // rows that reach the gateway.
        EXPECT_EQ(caller.conversations, static_cast<int>(c.requests)) << c.name;
        // The old password comes in as an argument, so the caller is never asked for one, even by
        // rows that end the session.
        EXPECT_EQ(caller.passwordAsks, 0) << c.name;
        EXPECT_EQ(link.SessionAuthorized(), c.authorized) << c.name;
        EXPECT_EQ(PasswordInField(), c.field) << c.name;
        if (!c.authorized) {
            EXPECT_EQ(PasswordField(), (std::array<std::uint8_t, kPasswordFieldSize>{})) << c.name;
        }
    }
}

// Starts unauthorized and changes "pw" to "new1". A following read that succeeds without a
// password ask shows that the change leaves the session authorized with the new password.
TEST_F(DeviceRunner, AfterAPasswordChangeTheNextCommandRunsWithTheNewPassword) {
    link.SetSessionAuthorized(false);
    ScriptedCaller caller;
    CommandDevice device = Device();
    ASSERT_EQ(OpenGateway(device, false), CommandStart::kReady);
    ASSERT_EQ(RunPasswordChange(device, caller, u"pw", u"new1", u"new1").outcome, PasswordChangeOutcome::kChanged);

    ConfigImage image;
    const ReadCommandResult read = RunConfigurationRead(device, caller, image);
    EXPECT_EQ(read.read.outcome, ReadOutcome::kRead);
    EXPECT_EQ(caller.passwordAsks, 0);
}

// ---- Firmware upgrade

struct FirmwareCase {
    // One row of the firmware table. `latency` is the simulator's delay, `imageSize` the bytes
    // after the header, `password` whether the caller answers the ask, `cancel` whether the caller
    // requests cancelling, and `watched` the expected WatchUpload count.
    const char* name;
    std::chrono::microseconds latency;
    std::size_t imageSize;
    bool password;
    bool cancel;
    CommandStart start;
    FirmwareStartOutcome request;
    UploadResult upload;
    int watched;
    bool kept;  // the gateway keeps the uploaded image
};

// 4097 bytes is one byte past a 4096-byte block, so the completed upload also has to carry a final
// partial block.
TEST_F(DeviceRunner, FirmwareIsUploadedWhileTheCallerWatches) {
    const FirmwareCase cases[] = {
        {"uploaded", 0us, 4097, true, false, CommandStart::kReady, FirmwareStartOutcome::kAccepted,
         UploadResult::Completed(), 1, true},
        // Forty blocks at about 0.2 ms a report take long enough for the cancel to land on the way.
        {"cancelled", 200us, 40 * 4096, true, true, CommandStart::kReady, FirmwareStartOutcome::kAccepted,
         UploadResult::Failed(kUploadCancelled), 1, false},
        {"no password", 0us, 100, false, false, CommandStart::kNoPassword, FirmwareStartOutcome::kNotSent,
         UploadResult{}, 0, false},
    };
    for (const FirmwareCase& c : cases) {
        GatewaySimulatorOptions options = Options();
        options.latency = c.latency;
        Connect(options);
        // Each row starts unauthorized, so the runner asks exactly once, including the row where
        // the caller refuses.
        link.SetSessionAuthorized(false);
        ScriptedCaller caller;
        caller.cancel = c.cancel;
        if (!c.password) {
            caller.password.reset();
        }
        CommandDevice device = Device();
        const FirmwareImage image = Firmware(c.imageSize);
        // The gateway is opened before the runner, so the rows differ only in the password and the
        // upload.
        ASSERT_EQ(OpenGateway(device, false), CommandStart::kReady) << c.name;

        const FirmwareCommandResult result = RunFirmwareUpgrade(device, caller, image);
        EXPECT_EQ(result.start, c.start) << c.name;
        EXPECT_EQ(result.request.outcome, c.request) << c.name;
        // On a mismatch the upload's number is printed with the row name to help tell failures
        // apart.
        EXPECT_EQ(result.upload, c.upload) << c.name << ": " << result.upload.number;
        EXPECT_EQ(caller.uploadsWatched, c.watched) << c.name;
        EXPECT_EQ(caller.passwordAsks, 1) << c.name;
        // A completed upload must leave both the image buffer and its header on the gateway. A
        // cancelled or unstarted one leaves no firmware there.
        if (c.kept) {
            EXPECT_EQ(gateway->Firmware(), image.buffer) << c.name;
            EXPECT_EQ(gateway->FirmwareHeader(), image.header) << c.name;
        } else {
            EXPECT_TRUE(gateway->Firmware().empty()) << c.name;
        }
        // Without a ready start, nothing may reach the gateway.
        if (c.start != CommandStart::kReady) {
            EXPECT_EQ(gateway->RequestsReceived(), 0u) << c.name;
        }
    }
}

// The start request is the one request sent. The gateway refuses it, so no upload is watched, the
// session loses its authorization and the whole field is zeroed.
TEST_F(DeviceRunner, AFirmwareStartWithAWrongPasswordUploadsNothingAndForgetsThePassword) {
    link.SetSessionAuthorized(false);
    ScriptedCaller caller;
    caller.password = u"pq";
    CommandDevice device = Device();
    ASSERT_EQ(OpenGateway(device, false), CommandStart::kReady);

    const FirmwareCommandResult result = RunFirmwareUpgrade(device, caller, Firmware(100));
    EXPECT_EQ(result.request.outcome, FirmwareStartOutcome::kWrongPassword);
    EXPECT_EQ(caller.uploadsWatched, 0);
    EXPECT_EQ(gateway->RequestsReceived(), 1u);
    EXPECT_FALSE(link.SessionAuthorized());
    EXPECT_EQ(PasswordField(), (std::array<std::uint8_t, kPasswordFieldSize>{}));
}

// ---- Version

TEST_F(DeviceRunner, VersionQueryGivesTheGatewaysNameAndFirmwareVersion) {
    // The name and firmware version set in the simulator options must come back unchanged through
    // one conversation. No password is asked even though the session is unauthorized.
    GatewaySimulatorOptions options = Options();
    options.name = "KORVAN-X5 BENCH 7";
    options.firmwareVersion = "2.31 build 0815";
    Connect(options);
    link.SetSessionAuthorized(false);
    ScriptedCaller caller;
    CommandDevice device = Device();

    const VersionCommandResult result = RunVersionQuery(device, caller);
    EXPECT_EQ(result.start, CommandStart::kReady);
    ASSERT_EQ(result.version.outcome, VersionOutcome::kAnswered);
    EXPECT_EQ(result.version.version.name, "KORVAN-X5 BENCH 7");
    EXPECT_EQ(result.version.version.firmwareVersion, "2.31 build 0815");
    EXPECT_EQ(caller.conversations, 1);
    EXPECT_EQ(caller.passwordAsks, 0);
}

}  // namespace
}  // namespace korvan::test
