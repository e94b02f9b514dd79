/*
 * Carries out the main window's device commands. Most of them build a ServiceContext, whose
 * conversations run through Converse on the owner window, and pass it with a caller to a runner of
 * the commands or ops layer. ShowCommandStart then decides whether the command goes on, and the
 * result becomes a message box. Commands that pass the password gate end with
 * ForgetPasswordUnlessAuthorized. busy_ is true while a conversation runs, and EndSession leaves
 * the password in the output report until it is false.
 */
#include "ui/device_commands.h"

#include "commands/device_runner.h"
#include "model/fields.h"
#include "ops/password.h"
#include "text/catalogue.h"
#include "ui/password_dialogs.h"
#include "ui/service_commands.h"
#include "ui/service_dialogs.h"
#include "ui/templates/device_templates.h"
#include "ui/templates/templates.h"

namespace korvan {

namespace {

// A transfer of the configuration: the wait cursor while it runs, and the visible page stored and
// the image validated before a write.
class TransferCaller : public WindowCaller {
  public:
    TransferCaller(ServiceContext& context, DeviceCommandWindow& window) : WindowCaller(context), window_(window) {}
    // The wait cursor is held for the whole conversation and restored when the WaitCursor is
    // destroyed on return.
    void Converse(const std::function<void()>& conversation) override {
        const WaitCursor waiting(context_.services);
        WindowCaller::Converse(conversation);
    }
    // Answers with the window's store, reload and validation, so the visible page's edits are in
    // the image the write sends.
    bool ReadyToWrite() override { return window_.StoreReloadAndValidate(); }

  private:
    DeviceCommandWindow& window_;
};

}  // namespace

DeviceController::DeviceController(DeviceCommandWindow& window) : window_(window) {}

// The password is wiped from the link's output report when the controller is destroyed.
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

// Every message from here has the language's application caption and only an OK button.
MessageAnswer DeviceController::ShowMessage(DialogHost* owner, TextId text, MessageIcon icon) {
    return window_.Services().ShowMessageBox(owner, CatalogueText(text), CatalogueText(APP_CAPTION), icon,
                                             MessageButtons::Ok);
}

ServiceContext DeviceController::MakeServiceContext(DialogHost* owner) {
    // A null owner falls back to the main window. The same busyOwner is captured by the
    // conversation callback, so messages and the window disabled during a conversation are one
    // window. The callback also captures this, so the context must not outlive the controller.
    DialogHost* const busyOwner = owner != nullptr ? owner : window_.Host();
    return ServiceContext{window_.Services(), Link(), window_.Enumerator(), window_.Streams(), busyOwner,
                          [this, busyOwner](const std::function<void()>& work) { Converse(busyOwner, work); }};
}

// A plain WindowCaller without the wait cursor, owned by the main window, whichever page asked for
// the gate.
bool DeviceController::PasswordGate() {
    ServiceContext context = MakeServiceContext();
    WindowCaller caller(context);
    return PassPasswordGate(Link(), caller);
}

void DeviceController::Converse(DialogHost* owner, const std::function<void()>& conversation) {
    // busy_ is true only while RunBusy runs, which is what EndSession checks before wiping the
    // password.
    busy_ = true;
    window_.Services().RunBusy(owner, conversation);
    busy_ = false;
}

void DeviceController::EndSession() {
    Link().SetSessionAuthorized(false);
    // While a conversation runs its thread owns the output report; it is wiped when it ends.
    if (!busy_) {
        WipePasswordField(Link());
    }
}

void DeviceController::ReadConfiguration() {
    ServiceContext context = MakeServiceContext();
    TransferCaller caller(context, window_);
    CommandDevice device = context.Device();
    const ReadCommandResult result = RunConfigurationRead(device, caller, window_.Image());
    // A false answer ends the command there, with no outcome message.
    if (!ShowCommandStart(context, result.start)) {
        return;
    }
    // The page is reloaded only after a complete read, so a failed read leaves the displayed
    // record as it was.
    if (result.read.outcome == ReadOutcome::kRead) {
        window_.ReloadPage();
    }
    // Only outcomes that ReadOutcomeMessage maps to a text show a message.
    if (const auto message = ReadOutcomeMessage(result.read.outcome)) {
        ShowServiceMessage(context.services, window_.Host(), *message);
    }
}

void DeviceController::WriteConfiguration() {
    ServiceContext context = MakeServiceContext();
    TransferCaller caller(context, window_);
    CommandDevice device = context.Device();
    const WriteCommandResult result = RunConfigurationWrite(device, caller, window_.Image());
    if (!ShowCommandStart(context, result.start)) {
        return;
    }
    if (const auto message = WriteOutcomeMessage(result.write.outcome)) {
        ShowServiceMessage(context.services, window_.Host(), *message);
    }
}

void DeviceController::ChangePassword() {
    ServiceContext context = MakeServiceContext();
    CommandDevice device = context.Device();
    if (!ShowCommandStart(context, OpenGateway(device, false))) {
        return;
    }
    // The dialog is given a callback that runs the password change with its three fields and
    // returns the runner's result to the dialog.
    PasswordChangeDialog dialog(window_.Services(), [this](DialogHost& owner, std::u16string_view oldPassword,
                                                          std::u16string_view newPassword,
                                                          std::u16string_view confirmation) {
        // The dialog stays on top while the gateway answers, and owns the messages.
        ServiceContext dialogContext = MakeServiceContext(&owner);
        WindowCaller caller(dialogContext);
        CommandDevice gateway = dialogContext.Device();
        return RunPasswordChange(gateway, caller, oldPassword, newPassword, confirmation);
    });
    window_.Services().RunModalDialog(window_.Host(), PasswordChangeTemplate(), dialog);
}

// ---- Service commands

void DeviceController::QueryVersion() {
    ServiceContext context = MakeServiceContext();
    QueryVersionAndShowAbout(context);
}

void DeviceController::ReplaceSim() {
    ServiceContext context = MakeServiceContext();
    CommandDevice device = context.Device();
    // The password is asked only once the gateway has opened. Either step failing ends the
    // command.
    if (!ShowCommandStart(context, OpenGateway(device, false)) || !PasswordGate()) {
        return;
    }
    ReplaceSimCard(context);
    // After the replacement the password is dropped unless the session is authorized.
    ForgetPasswordUnlessAuthorized(Link());
}

void DeviceController::Diagnostics() {
    ServiceContext context = MakeServiceContext();
    WindowCaller caller(context);
    CommandDevice device = context.Device();
    if (!ShowCommandStart(context, BeginDiagnostics(device, caller))) {
        return;
    }
    RunDiagnostics(context);
    ForgetPasswordUnlessAuthorized(Link());
}

bool DeviceController::SearchDetector(DialogHost& page, int k) {
    ServiceContext context = MakeServiceContext();
    CommandDevice device = context.Device();
    // A gateway that does not open gives one not-connected warning owned by the page, and false
    // tells the page that no search ran.
    if (OpenGateway(device, false) != CommandStart::kReady) {
        ShowMessage(&page, MSG_NOT_CONNECTED, MessageIcon::Warning);
        return false;
    }
    if (!PasswordGate()) {
        return false;
    }
    // Passing the page makes it the owner of the search window and its messages.
    RfDetectorSearch(k, &page);
    return true;
}

void DeviceController::RfDetectorSearch(int k, DialogHost* page) {
    // An out-of-range k does nothing. For example, k = 10 returns here when kRfInputs is 10, which
    // the header's range 0..9 implies.
    if (k < 0 || k >= kRfInputs) {
        return;
    }
    ServiceContext context = MakeServiceContext();
    // The qualified name calls the namespace-level SearchDetector, not this class's member of the
    // same name.
    korvan::SearchDetector(context, window_.Image(), k, page != nullptr ? page : window_.Host());
    ForgetPasswordUnlessAuthorized(Link());
}

void DeviceController::AssignTavrel(DialogHost& page, int t) {
    ServiceContext context = MakeServiceContext();
    // Unlike SearchDetector, no gateway or password check runs here; the page is passed as the
    // owner.
    korvan::AssignTavrel(context, t, &page);
}

}  // namespace korvan
