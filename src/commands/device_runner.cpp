#include "commands/device_runner.h"

#include "link/discovery.h"

namespace korvan {

namespace {

// One conversation as one device command of the link, run where the caller runs conversations.
template <typename Work>
void Converse(CommandDevice& device, CommandCaller& caller, Work&& work) {
    caller.Converse([&] {
        LinkOperation operation(device.link);
        work();
    });
}

// The first steps of the commands that the gateway guards.
CommandStart OpenAndPassGate(CommandDevice& device, CommandCaller& caller, bool needsCompatibleVersion) {
    const CommandStart opened = OpenGateway(device, needsCompatibleVersion);
    if (opened != CommandStart::kReady) {
        return opened;
    }
    // Reports the gateway sent before this command (a late answer to the last one) are not answers
    // to this one.
    device.link.FlushInput();
    return PassPasswordGate(device.link, caller) ? CommandStart::kReady : CommandStart::kNoPassword;
}

}  // namespace

CommandStart OpenGateway(CommandDevice& device, bool needsCompatibleVersion) {
    const ReopenResult found = ReopenGateway(device.link, device.enumerator, device.streams);
    if (!found.found) {
        return found.accessDenied ? CommandStart::kAccessDenied : CommandStart::kNotConnected;
    }
    // A password session belongs to the gateway it was opened on: another gateway (the first one
    // unplugged, another one found) is asked for its own password.
    if (found.otherGateway) {
        device.link.SetSessionAuthorized(false);
        WipePasswordField(device.link);
    }
    if (needsCompatibleVersion && device.link.DeviceVersion() != kCompatibleDeviceVersion) {
        return CommandStart::kIncompatibleVersion;
    }
    return CommandStart::kReady;
}

bool PassPasswordGate(ReportLink& link, CommandCaller& caller) {
    if (link.SessionAuthorized()) {
        return true;
    }
    std::u16string password;
    password.reserve(64);  // room enough that filling it never leaves a copy behind
    const bool given = caller.AskPassword(password);
    if (given) {
        SetPasswordField(link, password);
        link.SetSessionAuthorized(true);
    }
    WipeSecret(password);
    return given;
}

void ForgetPasswordUnlessAuthorized(ReportLink& link) {
    if (!link.SessionAuthorized()) {
        WipePasswordField(link);
    }
}

ReadCommandResult RunConfigurationRead(CommandDevice& device, CommandCaller& caller, ConfigImage& image) {
    ReadCommandResult result;
    result.start = OpenAndPassGate(device, caller, true);
    if (result.start != CommandStart::kReady) {
        return result;
    }
    Converse(device, caller, [&] { result.read = ReadConfiguration(device.link, image); });
    ForgetPasswordUnlessAuthorized(device.link);
    return result;
}

WriteCommandResult RunConfigurationWrite(CommandDevice& device, CommandCaller& caller, const ConfigImage& image,
                                         ConfigImage* readBack) {
    WriteCommandResult result;
    result.start = OpenAndPassGate(device, caller, true);
    if (result.start == CommandStart::kReady && !caller.ReadyToWrite()) {
        result.start = CommandStart::kDeclined;
    }
    if (result.start != CommandStart::kReady) {
        return result;
    }
    Converse(device, caller, [&] { result.write = WriteConfiguration(device.link, image); });
    if (readBack != nullptr && result.write.outcome == WriteOutcome::kWritten) {
        result.readBack = true;
        Converse(device, caller, [&] { result.verify = ReadConfiguration(device.link, *readBack); });
    }
    ForgetPasswordUnlessAuthorized(device.link);
    return result;
}

VersionCommandResult RunVersionQuery(CommandDevice& device, CommandCaller& caller) {
    VersionCommandResult result;
    result.start = OpenGateway(device, false);
    if (result.start == CommandStart::kReady) {
        Converse(device, caller, [&] { result.version = QueryGatewayVersion(device.link); });
    }
    return result;
}

PasswordCommandResult RunPasswordChange(CommandDevice& device, CommandCaller& caller, std::u16string_view oldPassword,
                                        std::u16string_view newPassword, std::u16string_view confirmation) {
    PasswordCommandResult result;
    result.check = CheckNewPassword(newPassword, confirmation);
    switch (result.check) {
        case NewPasswordCheck::kEmpty:
            // A gateway's password cannot be removed; whoever tried must give it again.
            device.link.SetSessionAuthorized(false);
            WipePasswordField(device.link);
            return result;
        case NewPasswordCheck::kMismatch:
            return result;
        case NewPasswordCheck::kAcceptable:
            break;
    }
    Converse(device, caller, [&] { result.outcome = ChangePassword(device.link, oldPassword, newPassword); });
    ForgetPasswordUnlessAuthorized(device.link);
    return result;
}

CommandStart BeginDiagnostics(CommandDevice& device, CommandCaller& caller) {
    return OpenAndPassGate(device, caller, false);
}

FirmwareCommandResult RunFirmwareUpgrade(CommandDevice& device, CommandCaller& caller, const FirmwareImage& image) {
    FirmwareCommandResult result;
    device.link.FlushInput();
    if (!PassPasswordGate(device.link, caller)) {
        result.start = CommandStart::kNoPassword;
        return result;
    }
    result.start = CommandStart::kReady;
    Converse(device, caller, [&] { result.request = StartFirmwareUpload(device.link, image); });
    if (result.request.outcome == FirmwareStartOutcome::kAccepted) {
        LinkOperation operation(device.link);
        UploadThread upload(device.link, image);
        caller.WatchUpload(upload);
        // A watcher that ended without waiting for the end (its window torn down) stops the upload
        // rather than leave it running unwatched.
        if (!upload.Finished()) {
            upload.Cancel();
        }
        result.upload = upload.Join();
    }
    ForgetPasswordUnlessAuthorized(device.link);
    return result;
}

}  // namespace korvan
