#include "ui/device_commands.h"

#include "link/discovery.h"
#include "model/fields.h"
#include "ops/configuration_transfer.h"
#include "ops/password.h"
#include "text/catalogue.h"
#include "ui/main_window.h"
#include "ui/password_dialogs.h"
#include "ui/service_commands.h"
#include "ui/templates/device_templates.h"
#include "ui/templates/templates.h"

namespace korvan {

namespace {

// The Tavrel actions of the image, numbered from 0.
inline constexpr int kTavrelActionCount = 10;

// What the user is told when a read ends; nothing for a read the user stopped.
std::optional<std::pair<TextId, MessageIcon>> ReadMessage(ReadOutcome outcome) {
    switch (outcome) {
        case ReadOutcome::kRead:
            return std::pair{MSG_DEVICE_READ_DONE, MessageIcon::Information};
        case ReadOutcome::kNotSent:
        case ReadOutcome::kNoAnswer:
            return std::pair{MSG_DEVICE_READ_FAILED_2, MessageIcon::Error};
        case ReadOutcome::kWrongPassword:
            return std::pair{MSG_WRONG_PASSWORD, MessageIcon::Error};
        case ReadOutcome::kWrongAnswer:
            return std::pair{MSG_DEVICE_READ_FAILED, MessageIcon::Error};
        case ReadOutcome::kStopped:
            break;
    }
    return std::nullopt;
}

std::optional<std::pair<TextId, MessageIcon>> WriteMessage(WriteOutcome outcome) {
    switch (outcome) {
        case WriteOutcome::kWritten:
            return std::pair{MSG_DEVICE_WRITE_DONE, MessageIcon::Information};
        case WriteOutcome::kWrongPassword:
            return std::pair{MSG_WRONG_PASSWORD, MessageIcon::Error};
        case WriteOutcome::kNotSent:
        case WriteOutcome::kNoAnswer:
        case WriteOutcome::kBadAcknowledgement:
            return std::pair{MSG_DEVICE_WRITE_FAILED, MessageIcon::Error};
        case WriteOutcome::kStopped:
            break;
    }
    return std::nullopt;
}

}  // namespace

DeviceController::DeviceController(MainWindow& window) : window_(window) {}

DeviceController::~DeviceController() {
    WipePasswordField(Link());
}

ReportLink& DeviceController::Link() const {
    return window_.Link();
}

bool DeviceController::OnMenuCommand(int commandId) {
    switch (commandId) {
        case kCmdReadDevice:
            ReadConfiguration();
            return true;
        case kCmdWriteDevice:
            WriteConfiguration();
            return true;
        case kCmdChangePassword:
            ChangePassword();
            return true;
        case kCmdUpgradeFirmware:
            UpgradeFirmware();
            return true;
        case kCmdVersion:
            QueryVersion();
            return true;
        case kCmdReplaceSim:
            ReplaceSim();
            return true;
        case kCmdDiagnostics:
            Diagnostics();
            return true;
        default:
            return false;
    }
}

MessageAnswer DeviceController::ShowMessage(DialogHost* owner, TextId text, MessageIcon icon) {
    return window_.Services().ShowMessageBox(owner, CatalogueText(text), CatalogueText(APP_CAPTION), icon,
                                             MessageButtons::Ok);
}

bool DeviceController::Reopen() {
    return window_.ReopenGateway();
}

bool DeviceController::PasswordGate() {
    if (Link().SessionAuthorized()) {
        return true;
    }
    PasswordEntryDialog dialog(*this);
    window_.Services().RunModalDialog(window_.Host(), PasswordEntryTemplate(), dialog);
    return Link().SessionAuthorized();
}

void DeviceController::RunOperation(DialogHost* owner, const std::function<void()>& work) {
    busy_ = true;
    window_.Services().RunBusy(owner, [this, &work] {
        LinkOperation operation(Link());
        work();
    });
    busy_ = false;
    ForgetPasswordUnlessAuthorized();
}

void DeviceController::EndSession() {
    Link().SetSessionAuthorized(false);
    // While a conversation runs its thread owns the output report; it is wiped when it ends.
    if (!busy_) {
        WipePasswordField(Link());
    }
}

void DeviceController::ForgetPasswordUnlessAuthorized() {
    if (!Link().SessionAuthorized()) {
        WipePasswordField(Link());
    }
}

void DeviceController::ReadConfiguration() {
    if (!Reopen() || !window_.CheckDeviceVersion()) {
        return;
    }
    Link().FlushInput();
    if (!PasswordGate()) {
        return;
    }
    ReadResult result;
    {
        const WaitCursor waiting(window_.Services());
        RunOperation(window_.Host(), [&] { result = korvan::ReadConfiguration(Link(), window_.Image()); });
    }
    if (result.outcome == ReadOutcome::kRead) {
        window_.ReloadPage();
    }
    if (const auto message = ReadMessage(result.outcome)) {
        ShowMessage(window_.Host(), message->first, message->second);
    }
}

void DeviceController::WriteConfiguration() {
    if (!Reopen() || !window_.CheckDeviceVersion() || !PasswordGate()) {
        return;
    }
    if (!window_.StoreReloadAndValidate()) {
        return;
    }
    WriteResult result;
    {
        const WaitCursor waiting(window_.Services());
        RunOperation(window_.Host(), [&] { result = korvan::WriteConfiguration(Link(), window_.Image()); });
    }
    if (const auto message = WriteMessage(result.outcome)) {
        ShowMessage(window_.Host(), message->first, message->second);
    }
}

void DeviceController::ChangePassword() {
    if (!Reopen()) {
        return;
    }
    PasswordChangeDialog dialog(*this);
    window_.Services().RunModalDialog(window_.Host(), PasswordChangeTemplate(), dialog);
}

// ---- Service commands

ServiceContext DeviceController::MakeServiceContext() {
    return ServiceContext{window_.Services(), Link(), window_.Enumerator(), window_.Streams(), window_.Host(),
                          [this](const std::function<void()>& work) { RunOperation(window_.Host(), work); }};
}

void DeviceController::QueryVersion() {
    // Without a gateway the warning comes first, then the window with dashes.
    const bool present = Reopen();
    ServiceContext context = MakeServiceContext();
    QueryVersionAndShowAbout(context, present);
}

void DeviceController::ReplaceSim() {
    if (!Reopen() || !PasswordGate()) {
        return;
    }
    ServiceContext context = MakeServiceContext();
    ReplaceSimCard(context);
    ForgetPasswordUnlessAuthorized();
}

void DeviceController::Diagnostics() {
    if (!Reopen() || !PasswordGate()) {
        return;
    }
    ServiceContext context = MakeServiceContext();
    RunDiagnostics(context);
    ForgetPasswordUnlessAuthorized();
}

void DeviceController::RfDetectorSearch(int k, DialogHost* page) {
    if (k < 0 || k >= kRfInputs) {
        return;
    }
    ServiceContext context = MakeServiceContext();
    SearchDetector(context, window_.Image(), k, page != nullptr ? page : window_.Host());
    ForgetPasswordUnlessAuthorized();
}

void DeviceController::TavrelAssignment(int t, DialogHost* page) {
    if (t < 0 || t >= kTavrelActionCount) {
        return;
    }
    ServiceContext context = MakeServiceContext();
    AssignTavrel(context, t, page != nullptr ? page : window_.Host());
}

}  // namespace korvan
