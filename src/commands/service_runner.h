#pragma once

// The service commands of the gateway, each carried out whole: the SIM card replacement, the RF
// detector search for one RF input and the Tavrel assignment. Each re-opens the gateway first (a
// fresh handle, as every device command), passes the password gate where the gateway guards the
// command, runs its conversation with the stages and waits of the window, and returns what became
// of it. The caller puts the outcome into words.

#include <cstdint>

#include "commands/command_caller.h"
#include "model/config_image.h"
#include "ops/detector_search.h"
#include "ops/sim_card.h"

namespace korvan {

// The Tavrel actions that can be assigned to a panel: 0..9.
inline constexpr int kTavrelAssignableActions = 10;

enum class SimReplacementOutcome {
    kCardRead,           // the gateway has read the new card
    kNotConnected,       // no gateway found; nothing sent
    kAccessDenied,       // a gateway is present but may not be opened; nothing sent
    kNoPassword,         // the caller had no password; nothing sent
    kSignOffFailed,      // the sign-off request was not taken or not answered in time
    kWrongPassword,      // the sign-off was refused; SessionAuthorized is cleared
    kCardChangeNotSent,  // the "card changed" request was not taken in time
    kCancelled,          // the user ended it while the gateway signed off or read the card, or at the swap
    kConnectionLost,     // the gateway went away while a stage report was awaited
};

// The SIM card replacement's conversation one step at a time, on the open gateway with the password
// gate passed: the command line's loop and the window's timer both drive it, each with its own way
// of waiting.
class SimCardSteps {
  public:
    explicit SimCardSteps(ReportLink& link) : link_(link) {}
    // Asks the gateway to sign off the GSM network; once it has accepted, its stage reports are
    // awaited (kSimSigningOff).
    SimSignOffOutcome SignOff();
    // Looks once for the gateway's stage report; the stage the replacement is at afterwards:
    // kSimChangeCard once it has signed off, kSimCardRead once it has read the card (also when that
    // comes while it was still signing off). Only a stage that waits for the gateway looks.
    CommandStage Poll();
    // The user has changed the card: tells the gateway on the handle that signed off (a signed-off
    // gateway must not be re-opened) and awaits its reading (kSimReadingCard). False: the request
    // was not taken.
    bool CardChanged();
    CommandStage Stage() const { return stage_; }

  private:
    ReportLink& link_;
    CommandStage stage_ = CommandStage::kSimSigningOff;
};

// Signs the gateway off the GSM network, waits for it to say it has, lets the user swap the card
// (Confirm(kSimChangeCard)), tells the gateway and waits until it has read the new card. There is
// no time limit on the waits: the gateway is waited for until it reports or the caller cancels.
// Nothing is sent to the gateway when the user cancels.
SimReplacementOutcome RunSimCardReplacement(CommandDevice& device, CommandCaller& caller);

enum class DetectorSearchOutcome {
    kFound,           // the sensor's address and suffix are in RF input k
    kNotSearchable,   // there is no RF input k, or its sensor type learns no address (only 1 to 6 do)
    kNotConnected,    // no gateway found; nothing sent
    kAccessDenied,    // a gateway is present but may not be opened; nothing sent
    kNoPassword,      // the caller had no password; nothing sent
    kNotSent,         // the start request was not taken in time
    kWrongPassword,   // the gateway refused the password; SessionAuthorized is cleared
    kCancelled,       // the user ended the search; the gateway was told to stop
    kConnectionLost,  // the gateway went away while its answer was awaited
};

struct DetectorSearchResult {
    DetectorSearchOutcome outcome = DetectorSearchOutcome::kNotSearchable;
    FoundDetector detector;    // kFound
    bool stopNotSent = false;  // kCancelled: the stop request was not taken in time either
};

// The RF detector search's conversation one step at a time, on the open gateway with the password
// gate passed, for RF input k (0..9) of `image`; the command line's loop and the window's timer
// both drive it. Every end without a sensor leaves the input "not used" and NC in every zone.
class DetectorSearchSteps {
  public:
    DetectorSearchSteps(ReportLink& link, ConfigImage& image, int k) : link_(link), image_(image), k_(k) {}
    // The sensor type the search is for (1 to 6 learn an address).
    std::uint8_t SensorType() const;
    // Asks the gateway to search for a sensor of the input's type. False: the request was not
    // taken, and the search has ended without a sensor.
    bool Start();
    // Looks once for the gateway's answer. kFound: the sensor's address and suffix are in RF input
    // k (Found()), its type kept; kWrongPassword: the search has ended without a sensor.
    SearchPoll Poll();
    // The user ends the search: the gateway is told to stop whether or not it has answered
    // meanwhile. False: the stop request was not taken.
    bool Stop();
    // The search ended without a sensor for a reason of its own (the gateway went away).
    void EndWithoutSensor();
    const FoundDetector& Found() const { return found_; }

  private:
    ReportLink& link_;
    ConfigImage& image_;
    const int k_;
    FoundDetector found_;
};

// Asks the gateway to learn a sensor of RF input k's type (k 0..9) and waits until it has one, it
// refuses the password or the caller cancels; there is no time limit. A found sensor's address and
// suffix go into RF input k, its type is kept. A search that was started and ended without a
// sensor sets the input to "not used" and marks it NC in every zone; one that could not begin
// (no gateway, no password) only sets it to "not used". kNotSearchable leaves the image alone.
DetectorSearchResult RunDetectorSearch(CommandDevice& device, CommandCaller& caller, ConfigImage& image,
                                       int k);

enum class TavrelAssignmentOutcome {
    kSent,          // the request was written to the gateway (no answer is awaited)
    kNoSuchAction,  // t is not 0..9; nothing sent
    kNotConnected,  // no gateway found; nothing sent
    kAccessDenied,  // a gateway is present but may not be opened; nothing sent
    kNotSent,       // the request was not taken in time
};

// Sends Tavrel action t (0..9) to the gateway, in a conversation the caller runs (Converse). Needs
// no password and no particular firmware.
TavrelAssignmentOutcome RunTavrelAssignment(CommandDevice& device, CommandCaller& caller, int t);

}  // namespace korvan
