#pragma once

// The firmware upgrade's progress window (126): the percentage sent, as text and as a bar, polled
// every 500 ms; it ends with the upload's result once the upload has ended. Cancel and the close box
// stop the upload and end the window at once with kUploadCancelled.

#include <cstdint>
#include <string>

#include "ui/dialog_host.h"
#include "ui/dialog_procedure.h"

namespace korvan {

// The upload the window watches; any thread may run it.
class UploadJob {
  public:
    virtual ~UploadJob() = default;
    virtual int Percent() const = 0;    // 0-100
    virtual bool Finished() const = 0;  // the upload has returned
    virtual int ExitCode() const = 0;   // its result number, once Finished()
    // Stops the upload at once; no further report is handed to the link after it returns.
    virtual void Cancel() = 0;
};

inline constexpr int kFirmwareProgressTimerId = 1;
inline constexpr unsigned kFirmwareProgressPeriodMs = 500;

// "%d %%" of a percentage limited to 0-100: 42 reads "42 %".
std::u16string FormatPercent(int percent);

class FirmwareProgressDialog : public DialogProcedure {
  public:
    explicit FirmwareProgressDialog(UploadJob& job) : job_(job) {}
    bool OnInit(DialogHost& host) override;
    bool OnCommand(int controlId, int notifyCode) override;
    void OnTimer(int timerId) override;
    bool OnClose() override;

    bool Cancelled() const { return cancelled_; }

  private:
    void CancelUpload();

    UploadJob& job_;
    DialogHost* host_ = nullptr;
    bool cancelled_ = false;
};

}  // namespace korvan
