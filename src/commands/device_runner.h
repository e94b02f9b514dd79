#pragma once

// The device commands of the "Korvan" menu, each carried out once for the window and the command
// line: their first steps (a fresh handle to the gateway, the version check of the commands that
// move the configuration, the password gate), the conversation, and what became of it. The caller
// asks the user, shows where the command stands and puts the outcome into words.

#include <cstdint>
#include <string>

#include "commands/command_caller.h"
#include "model/config_image.h"
#include "ops/configuration_transfer.h"
#include "ops/firmware.h"
#include "ops/password.h"
#include "ops/version.h"

namespace korvan {

// How the first steps of a device command ended.
enum class CommandStart {
    kReady,                // the gateway is open, and the password given where the command needs it
    kNotConnected,         // no gateway found; nothing sent
    kAccessDenied,         // a gateway is present but may not be opened; nothing sent
    kIncompatibleVersion,  // the gateway's USB version is not the one this configuration layout needs
    kNoPassword,           // the caller had no password; nothing sent
    kDeclined,             // the caller was not ready to write (ReadyToWrite); nothing sent
};

// Every device command begins with a fresh handle to the gateway. The commands that move the
// configuration also need the one compatible USB version. A gateway other than the one opened last
// ends the password session.
CommandStart OpenGateway(CommandDevice& device, bool needsCompatibleVersion);
// The password goes into every report that follows; asked for only when this connection has none.
bool PassPasswordGate(ReportLink& link, CommandCaller& caller);
// After a command: a session that is not (or no longer) unlocked keeps no password in the reports.
void ForgetPasswordUnlessAuthorized(ReportLink& link);

struct ReadCommandResult {
    CommandStart start = CommandStart::kNotConnected;
    ReadResult read;  // kReady: how the read ended; `image` is replaced only on ReadOutcome::kRead
};

// Opens the gateway, checks its version, passes the password gate and reads the configuration.
ReadCommandResult RunConfigurationRead(CommandDevice& device, CommandCaller& caller, ConfigImage& image);

struct WriteCommandResult {
    CommandStart start = CommandStart::kNotConnected;
    WriteResult write;       // kReady: how the write ended
    bool readBack = false;   // a read-back was asked for and the write succeeded: `verify` tells
    ReadResult verify;       // the read-back's outcome
};

// Opens the gateway, checks its version, passes the password gate, asks the caller whether the
// image may go (ReadyToWrite) and writes it. With `readBack`, a written configuration is read back
// into it on the same handle, for the caller to compare.
WriteCommandResult RunConfigurationWrite(CommandDevice& device, CommandCaller& caller, const ConfigImage& image,
                                         ConfigImage* readBack = nullptr);

struct VersionCommandResult {
    CommandStart start = CommandStart::kNotConnected;
    VersionResult version;  // kReady: the gateway's answer
};

// Opens the gateway and asks for its name and firmware version; needs no password.
VersionCommandResult RunVersionQuery(CommandDevice& device, CommandCaller& caller);

struct PasswordCommandResult {
    NewPasswordCheck check = NewPasswordCheck::kAcceptable;      // kAcceptable: the request was made
    PasswordChangeOutcome outcome = PasswordChangeOutcome::kNotSent;
};

// On the open gateway (OpenGateway): checks the new password against its confirmation, then asks
// the gateway to change the old one to it. An empty new password ends the session, so the next
// command asks for the password again. The caller wipes the three texts.
PasswordCommandResult RunPasswordChange(CommandDevice& device, CommandCaller& caller, std::u16string_view oldPassword,
                                        std::u16string_view newPassword, std::u16string_view confirmation);

// The first steps of diagnostics: the gateway opened and the password gate passed. The polls that
// follow (PollDiagnostics) re-open the gateway themselves.
CommandStart BeginDiagnostics(CommandDevice& device, CommandCaller& caller);

struct FirmwareCommandResult {
    CommandStart start = CommandStart::kNotConnected;
    FirmwareStartResult request;  // kReady: the gateway's answer to the start request
    UploadResult upload;          // request accepted: how the upload ended
};

// On the open gateway (OpenGateway), with `image` read and checked in full: passes the password
// gate, sends the start request and, once the gateway has accepted it, uploads the image on a
// thread of its own that the caller watches (WatchUpload).
FirmwareCommandResult RunFirmwareUpgrade(CommandDevice& device, CommandCaller& caller, const FirmwareImage& image);

}  // namespace korvan
