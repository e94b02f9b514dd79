#pragma once

// What the device-command runner asks of whoever started a command: the window (dialogs, message
// boxes) or the command line (prompts, standard error). The runner decides what happens; the caller
// only asks the user and shows where the command stands.

#include <chrono>
#include <functional>
#include <string>

#include "link/discovery.h"
#include "link/hid_device.h"
#include "link/report_link.h"
#include "ops/firmware.h"

namespace korvan {

// Where a command that waits for the gateway or for the user stands.
enum class CommandStage {
    kSimSigningOff,     // the gateway signs off the GSM network
    kSimChangeCard,     // signed off: the user may swap the card and then confirm
    kSimReadingCard,    // the gateway reads the new card
    kSimCardRead,       // the new card has been read
    kDetectorSearching  // the gateway searches for a sensor
};

class CommandCaller {
  public:
    virtual ~CommandCaller() = default;

    // The gateway's password, asked for when this connection has none yet. False when there is
    // none (the user declined, or it could not be read): the command ends without a word to the
    // gateway. The runner wipes `password` after use.
    virtual bool AskPassword(std::u16string& password) = 0;
    // Waits until the user has done what `stage` asks of them and confirms it; false: the user
    // declined, and the command ends.
    virtual bool Confirm(CommandStage stage) = 0;
    // The command has reached `stage`.
    virtual void ShowStage(CommandStage stage) = 0;
    // Asked while the runner waits for the gateway: true ends the wait as the window's Cancel does.
    virtual bool CancelRequested() = 0;

    // Carries out one conversation with the gateway, which blocks until the gateway has answered.
    // In place by default; the window runs it on a thread of its own while it keeps painting.
    virtual void Converse(const std::function<void()>& conversation) { conversation(); }
    // Asked before a configuration goes to the gateway, once the gateway is open and the password
    // given: the window stores the visible page and validates the image here. False: nothing is
    // written.
    virtual bool ReadyToWrite() { return true; }
    // Watches a firmware upload that runs on its own thread until it has finished: shows how far it
    // has come and cancels it on the user's word. The runner joins the upload afterwards.
    // By default it waits, cancelling when CancelRequested() says so.
    virtual void WatchUpload(UploadThread& upload);
};

// The gateway a command talks to: the link, the enumerator that finds the gateway again at the
// start of each command, and where discovery writes its diagnostic lines.
struct CommandDevice {
    ReportLink& link;
    HidEnumerator& enumerator;
    DiscoveryStreams streams;
    // How often the runner looks for a report that comes on the gateway's own time.
    std::chrono::milliseconds pollInterval{100};
};

}  // namespace korvan
