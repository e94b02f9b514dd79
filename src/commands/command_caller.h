#pragma once

// What the device-command runner asks of whoever started a command: the window (dialogs, message
// boxes) or the command line (prompts, standard error). The runner decides what happens; the caller
// only asks the user and shows where the command stands.

#include <chrono>
#include <string>

#include "link/discovery.h"
#include "link/hid_device.h"
#include "link/report_link.h"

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
