// Menu command "Upgrade firmware": the file, the password, the start request, then the upload on
// its own thread under the progress window, and one message for the outcome.

#include "ui/firmware_command.h"

#include "ui/device_commands.h"
#include "ui/firmware_progress_dialog.h"
#include "text/catalogue.h"
#include "ui/main_window.h"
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

}  // namespace

std::optional<std::u16string> FirmwareFileMessage(FirmwareFileOutcome outcome) {
    std::u16string text = CatalogueText(MSG_FW_FILE_READ_FAILED);
    switch (outcome) {
        case FirmwareFileOutcome::kRead:
            return std::nullopt;
        case FirmwareFileOutcome::kEmptyImage:
            return text + u"\n" + CatalogueText(MSG_FW_FILE_NO_IMAGE);
        case FirmwareFileOutcome::kTooLarge:
            return text + u"\n" + CatalogueText(MSG_FW_FILE_TOO_LARGE);
        case FirmwareFileOutcome::kCannotOpen:
        case FirmwareFileOutcome::kTooShort:
        case FirmwareFileOutcome::kReadFailed:
        case FirmwareFileOutcome::kOutOfMemory:
            break;
    }
    return text;
}

std::u16string FirmwareFailureText(std::int32_t number) {
    std::u16string text = CatalogueText(MSG_FW_UPGRADE_FAILED);
    text += u", chyba: ";
    const std::string digits = std::to_string(number);
    text.append(digits.begin(), digits.end());
    return text;
}

void DeviceController::UpgradeFirmware() {
    if (!Reopen()) {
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
    Link().FlushInput();
    if (!PasswordGate()) {
        return;
    }

    FirmwareStartResult start;
    RunOperation(owner, [&] { start = StartFirmwareUpload(Link(), image); });
    const auto fail = [&](const std::u16string& text) {
        services.ShowMessageBox(owner, text, CatalogueText(APP_CAPTION), MessageIcon::Error, MessageButtons::Ok);
    };
    switch (start.outcome) {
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
            fail(FirmwareFailureText(start.number));
            return;
        case FirmwareStartOutcome::kStopped:
            return;
    }

    const UploadResult result = RunUpload(image);
    if (result.completed) {
        ShowMessage(owner, MSG_FW_UPGRADE_DONE, MessageIcon::Information);
    } else {
        fail(FirmwareFailureText(result.number));
    }
}

UploadResult DeviceController::RunUpload(const FirmwareImage& image) {
    // The main window stays open until the upload thread has been joined.
    busy_ = true;
    UploadResult result;
    {
        LinkOperation operation(Link());
        UploadThread upload(Link(), image);
        UploadThreadJob job(upload);
        FirmwareProgressDialog dialog(job);
        window_.Services().RunModalDialog(window_.Host(), FirmwareProgressTemplate(), dialog);
        // The window may also have gone without Cancel (the host tore it down): stop the upload
        // then too, rather than leave it running unwatched.
        if (!upload.Finished()) {
            upload.Cancel();
        }
        result = upload.Join();
        // A cancel that came after the gateway had accepted the image does not undo it.
        if (dialog.Cancelled() && !result.completed) {
            result = UploadResult::Failed(kUploadCancelled);
        }
    }
    busy_ = false;
    ForgetPasswordUnlessAuthorized();
    return result;
}

}  // namespace korvan
