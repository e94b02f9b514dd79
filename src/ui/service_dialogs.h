#pragma once

// The windows of the service commands: SIM card replacement (123), diagnostics (160), the About
// window (128) and the RF detector search (110).

#include <memory>
#include <thread>

#include "commands/service_runner.h"
#include "link/discovery.h"
#include "link/report_link.h"
#include "model/config_image.h"
#include "ops/diagnostics.h"
#include "ui/dialog_host.h"
#include "ui/dialog_procedure.h"
#include "text/catalogue_ids.h"
#include "text/outcome_messages.h"
#include "ui/ui_services.h"

namespace korvan {

// A message box with the language caption.
void ShowServiceMessage(UiServices& services, DialogHost* owner, std::u16string_view text, MessageIcon icon);
void ShowServiceMessage(UiServices& services, DialogHost* owner, TextId text, MessageIcon icon);
// The message of an outcome, with the icon of its kind.
void ShowServiceMessage(UiServices& services, DialogHost* owner, const OutcomeMessage& message);

// Guides the user through the card change after the gateway has accepted the sign-off request. The
// gateway reports each stage on its own; a 100 ms timer looks for the reports. The caller keeps the
// device command open (LinkOperation) while the window runs.
class SimCardDialog : public DialogProcedure {
  public:
    SimCardDialog(UiServices& services, SimCardSteps& steps) : services_(services), steps_(steps) {}

    bool OnInit(DialogHost& host) override;
    bool OnCommand(int controlId, int notifyCode) override;
    void OnTimer(int timerId) override;
    bool OnClose() override;

    // 1 signing off, 2 the card may be changed, 3 reading the new card, 4 the card was read.
    int Stage() const { return stage_; }

  private:
    void ShowStage(int stage);
    void Close();

    UiServices& services_;
    SimCardSteps& steps_;
    DialogHost* host_ = nullptr;
    int stage_ = 1;
};

// Shows the gateway's self-test, polling it once a second. Each poll re-opens the gateway and runs
// on a thread of its own, so the window keeps painting and answering while a poll waits; the next
// poll is armed 1000 ms after the previous one has ended.
class DiagnosticsDialog : public DialogProcedure {
  public:
    DiagnosticsDialog(UiServices& services, ReportLink& link, HidEnumerator& enumerator,
                      DiscoveryStreams streams = {});
    ~DiagnosticsDialog() override;

    bool OnInit(DialogHost& host) override;
    bool OnCommand(int controlId, int notifyCode) override;
    void OnTimer(int timerId) override;
    bool OnClose() override;
    void OnDestroy() override;

    // True while a poll runs on its thread.
    bool Polling() const { return worker_.joinable(); }
    // The number of polls whose result has reached the window.
    std::uint64_t PollsShown() const { return pollsShown_; }

  private:
    void StartPoll();
    void FinishPoll(const DiagnosticsResult& result);
    // Ends a poll in progress at once and waits for its thread.
    void StopPoll();
    void Close();

    UiServices& services_;
    ReportLink& link_;
    HidEnumerator& enumerator_;
    DiscoveryStreams streams_;
    DialogHost* host_ = nullptr;
    std::u16string labels_;
    std::uint64_t pollsShown_ = 0;
    std::thread worker_;
    std::unique_ptr<LinkOperation> operation_;
    // Cleared when the window closes: a poll's result that arrives later is dropped.
    std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
};

// The tool's version, the gateway's firmware version and name (read from the last input report),
// the maker's pictures and a link to the maker's web page.
class AboutWindow : public DialogProcedure {
  public:
    AboutWindow(UiServices& services, const ReportLink& link) : services_(services), link_(link) {}

    bool OnInit(DialogHost& host) override;
    bool OnCommand(int controlId, int notifyCode) override;
    bool OnClose() override;

  private:
    UiServices& services_;
    const ReportLink& link_;
    DialogHost* host_ = nullptr;
};

// Asks the gateway to search for the sensor of an RF input and looks for its answer on a 100 ms
// timer; `steps` stores the address it finds. Any command (Cancel, Enter, Esc) and the close box
// stop the search; a search that ends without a sensor sets the input to "not used". Messages
// about the link go to `messageOwner`.
class DetectorSearchDialog : public DialogProcedure {
  public:
    DetectorSearchDialog(UiServices& services, DetectorSearchSteps& steps, DialogHost* messageOwner)
        : services_(services), steps_(steps), messageOwner_(messageOwner) {}

    bool OnInit(DialogHost& host) override;
    bool OnCommand(int controlId, int notifyCode) override;
    void OnTimer(int timerId) override;
    bool OnClose() override;

  private:
    void Cancel();
    void End();

    UiServices& services_;
    DetectorSearchSteps& steps_;
    DialogHost* messageOwner_;
    DialogHost* host_ = nullptr;
    bool ended_ = false;
};

}  // namespace korvan
