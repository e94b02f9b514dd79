// Menu command "Upgrade firmware": the file, the password, the start request, then the upload on
// its own thread under the progress window, and one message for the outcome.

#include "commands/device_runner.h"
#include "text/catalogue.h"
#include "text/outcome_messages.h"
#include "ui/device_commands.h"
#include "ui/firmware_progress_dialog.h"
#include "ui/main_window.h"
#include "ui/service_commands.h"
#include "ui/templates/firmware_templates.h"

namespace korvan {

namespace {

// The progress window's view of the upload thread.
class UploadThreadJob : public UploadJob {
  public:
    explicit UploadThreadJob(UploadThread& upload) : upload_(upload) {}
    int Percent() const override { return upload_.Percent(); }
    bool Finished() const override { return upload_.Finished(); }
    int ExitCode() const override { return upload_.Join().number; }
    void Cancel() override { upload_.Cancel(); }

  private:
    UploadThread& upload_;
};

// The runner's questions for the firmware upgrade: the upload is watched under the progress window.
class FirmwareCaller : public WindowCaller {
  public:
    FirmwareCaller(ServiceContext& context, const std::function<bool(UploadThread&)>& watch)
        : WindowCaller(context), watch_(watch) {}
    void WatchUpload(UploadThread& upload) override { cancelled_ = watch_(upload); }
    // The user cancelled in the progress window.
    bool Cancelled() const { return cancelled_; }

  private:
    const std::function<bool(UploadThread&)>& watch_;
    bool cancelled_ = false;
};

}  // namespace

void DeviceController::UpgradeFirmware() {
    ServiceContext context = MakeServiceContext();
    CommandDevice device = context.Device();
    if (!ShowCommandStart(context, OpenGateway(device, false))) {
        return;
    }
    UiServices& services = window_.Services();
    DialogHost* owner = window_.Host();
    FileDialogOptions options;
    options.filterDescription = u"*.bin";
    options.filterPattern = u"*.bin";
    options.initialName = lastFirmwareFile_;
    options.fileMustExist = true;
    const std::optional<std::filesystem::path> path = services.ChooseOpenFile(owner, options);
    if (!path) {
        return;
    }
    lastFirmwareFile_ = *path;

    // Read and checked in full before anything goes to the gateway; released when the command ends.
    FirmwareImage image;
    if (const auto message = FirmwareFileMessage(ReadFirmwareFile(*path, image))) {
        services.ShowMessageBox(owner, *message, CatalogueText(APP_CAPTION), MessageIcon::Error, MessageButtons::Ok);
        return;
    }
    const std::function<bool(UploadThread&)> watch = [this](UploadThread& upload) { return WatchUpload(upload); };
    FirmwareCaller caller(context, watch);
    const FirmwareCommandResult result = RunFirmwareUpgrade(device, caller, image);
    if (!ShowCommandStart(context, result.start)) {
        return;
    }
    const auto fail = [&](const std::u16string& text) {
        services.ShowMessageBox(owner, text, CatalogueText(APP_CAPTION), MessageIcon::Error, MessageButtons::Ok);
    };
    switch (result.request.outcome) {
        case FirmwareStartOutcome::kAccepted:
            break;
        case FirmwareStartOutcome::kNotSent:
        case FirmwareStartOutcome::kNoAnswer:
            fail(CatalogueText(MSG_FW_UPGRADE_FAILED));
            return;
        case FirmwareStartOutcome::kWrongPassword:
            ShowMessage(owner, MSG_WRONG_PASSWORD, MessageIcon::Error);
            return;
        case FirmwareStartOutcome::kRefused:
        case FirmwareStartOutcome::kUnexpectedAnswer:
            fail(FirmwareFailureText(result.request.number));
            return;
        case FirmwareStartOutcome::kStopped:
            return;
    }
    UploadResult upload = result.upload;
    // A cancel that came after the gateway had accepted the image does not undo it.
    if (caller.Cancelled() && !upload.completed) {
        upload = UploadResult::Failed(kUploadCancelled);
    }
    if (upload.completed) {
        ShowMessage(owner, MSG_FW_UPGRADE_DONE, MessageIcon::Information);
    } else {
        fail(FirmwareFailureText(upload.number));
    }
}

bool DeviceController::WatchUpload(UploadThread& upload) {
    // The main window stays open until the upload thread has been joined.
    busy_ = true;
    UploadThreadJob job(upload);
    FirmwareProgressDialog dialog(job);
    window_.Services().RunModalDialog(window_.Host(), FirmwareProgressTemplate(), dialog);
    busy_ = false;
    return dialog.Cancelled();
}

}  // namespace korvan
