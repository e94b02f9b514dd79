/*
 * Runs the gateway commands that wait for reports the gateway sends in its own time: a SIM card
 * swap, a search for a radio sensor, and a Tavrel assignment. Each Run function first opens the
 * gateway and, except for the Tavrel assignment, passes the password gate. It then drives a step
 * object (SimCardSteps or DetectorSearchSteps) inside one LinkOperation. Between polls,
 * WaitForReport asks the caller about cancelling and checks that the gateway is still there. The
 * step objects track the stage reached, or write the detector that was found into the image
 * (clearing it when there is none).
 */
#include "commands/service_runner.h"

#include <optional>
#include <string>
#include <thread>

#include "commands/device_runner.h"
#include "model/fields.h"
#include "model/operations.h"
#include "model/records.h"
#include "ops/password.h"
#include "ops/sim_card.h"
#include "ops/tavrel.h"

namespace korvan {

namespace {

// kGoOn: look again; kCancelled: the user asked to stop; kLost: the link no longer has a device.
enum class Waiting { kGoOn, kCancelled, kLost };

// Between two looks for a report that comes on the gateway's own time: the user may cancel, and an
// unplugged gateway (its handle dropped by the failed read) will never answer.
Waiting WaitForReport(CommandDevice& device, CommandCaller& caller) {
    // Cancelling is checked first, so a user's cancel wins even when the gateway has also gone.
    if (caller.CancelRequested()) {
        return Waiting::kCancelled;
    }
    if (!device.link.HasDevice()) {
        return Waiting::kLost;
    }
    // Sleeps only when the wait goes on; at the default interval of 100 ms that is about ten looks
    // a second.
    std::this_thread::sleep_for(device.pollInterval);
    return Waiting::kGoOn;
}

// The sign-off must be accepted before any polling. The loop then follows Poll: the change-card
// stage asks the user and sends the card-changed notice, and the card-read stage ends the command.
SimReplacementOutcome ConverseSim(CommandDevice& device, CommandCaller& caller) {
    SimCardSteps steps(device.link);
    switch (steps.SignOff()) {
        case SimSignOffOutcome::kAccepted:
            break;
        case SimSignOffOutcome::kNotSent:
        case SimSignOffOutcome::kNoAnswer:
            return SimReplacementOutcome::kSignOffFailed;
        case SimSignOffOutcome::kRefused:
            return SimReplacementOutcome::kWrongPassword;
        case SimSignOffOutcome::kStopped:
            return SimReplacementOutcome::kCancelled;
    }
    // Shown only once the gateway has accepted the sign-off, so a refused or unanswered request
    // shows no stage.
    caller.ShowStage(CommandStage::kSimSigningOff);
    for (;;) {
        switch (steps.Poll()) {
            case CommandStage::kSimCardRead:
                caller.ShowStage(CommandStage::kSimCardRead);
                return SimReplacementOutcome::kCardRead;
            case CommandStage::kSimChangeCard:
                caller.ShowStage(CommandStage::kSimChangeCard);
                if (!caller.Confirm(CommandStage::kSimChangeCard)) {
                    return SimReplacementOutcome::kCancelled;
                }
                caller.ShowStage(CommandStage::kSimReadingCard);
                if (!steps.CardChanged()) {
                    return SimReplacementOutcome::kCardChangeNotSent;
                }
                // No wait here: the next pass polls straight away for the card-read report.
                break;
            // Poll returns kSimSigningOff or kSimReadingCard while no report has come.
            default:  // the gateway has not reported yet
                switch (WaitForReport(device, caller)) {
                    case Waiting::kGoOn:
                        break;
                    case Waiting::kCancelled:
                        return SimReplacementOutcome::kCancelled;
                    case Waiting::kLost:
                        return SimReplacementOutcome::kConnectionLost;
                }
                break;
        }
    }
}

// Shows the searching stage before the start request, so the caller shows it even when the request
// fails.
DetectorSearchResult ConverseSearch(CommandDevice& device, CommandCaller& caller, DetectorSearchSteps& steps) {
    DetectorSearchResult result;
    caller.ShowStage(CommandStage::kDetectorSearching);
    if (!steps.Start()) {
        // Start has already cleared the searched input in the image.
        result.outcome = DetectorSearchOutcome::kNotSent;
        return result;
    }
    for (;;) {
        switch (steps.Poll()) {
            case SearchPoll::kFound:
                result.outcome = DetectorSearchOutcome::kFound;
                result.detector = steps.Found();
                return result;
            case SearchPoll::kWrongPassword:
                result.outcome = DetectorSearchOutcome::kWrongPassword;
                return result;
            case SearchPoll::kPending:
                break;
        }
        switch (WaitForReport(device, caller)) {
            case Waiting::kGoOn:
                break;
            case Waiting::kCancelled:
                result.outcome = DetectorSearchOutcome::kCancelled;
                // stopNotSent is set when the stop request could not be sent. Stop clears the
                // searched input in the image either way.
                result.stopNotSent = !steps.Stop();
                return result;
            case Waiting::kLost:
                result.outcome = DetectorSearchOutcome::kConnectionLost;
                // With no gateway there is nothing to stop; only the image's input is cleared.
                steps.EndWithoutSensor();
                return result;
        }
    }
}

// Inclusive range between the two constants: only sensor types from kSensorNt3334 through
// kSensorArmFob are searched for.
bool LearnsItsAddress(std::uint8_t sensorType) {
    return sensorType >= kSensorNt3334 && sensorType <= kSensorArmFob;
}

}  // namespace

// Only an accepted sign-off moves the stage and arms the wait for the next SIM report. Any other
// outcome leaves the stage as it was.
SimSignOffOutcome SimCardSteps::SignOff() {
    const SimSignOffOutcome outcome = RequestSimSignOff(link_);
    if (outcome == SimSignOffOutcome::kAccepted) {
        stage_ = CommandStage::kSimSigningOff;
        AwaitSimReport(link_);
    }
    return outcome;
}

// Reads a report only in the two waiting stages; otherwise it returns the stored stage without
// touching the link. For example, after the signed-off report, each Poll returns kSimChangeCard
// until CardChanged moves the stage on.
CommandStage SimCardSteps::Poll() {
    if (stage_ != CommandStage::kSimSigningOff && stage_ != CommandStage::kSimReadingCard) {
        return stage_;
    }
    switch (PollSimReport(link_)) {
        case SimReport::kSignedOff:
            stage_ = CommandStage::kSimChangeCard;
            break;
        case SimReport::kCardRead:
            stage_ = CommandStage::kSimCardRead;
            break;
        case SimReport::kPending:
            break;
    }
    return stage_;
}

bool SimCardSteps::CardChanged() {
    // The stage moves before the send, so a failed send still leaves Poll in the reading stage.
    stage_ = CommandStage::kSimReadingCard;
    if (SendSimCardChanged(link_) != SimSendOutcome::kSent) {
        return false;
    }
    AwaitSimReport(link_);
    return true;
}

std::uint8_t DetectorSearchSteps::SensorType() const {
    // Reads the type from input k_ of the image each time it is called.
    return RfInput(image_, static_cast<std::size_t>(k_)).sensorType().Get();
}

bool DetectorSearchSteps::Start() {
    if (StartDetectorSearch(link_, SensorType()) != SearchSendOutcome::kSent) {
        EndWithoutSensor();
        return false;
    }
    return true;
}

SearchPoll DetectorSearchSteps::Poll() {
    const SearchPollResult poll = PollDetectorSearch(link_);
    switch (poll.state) {
        case SearchPoll::kFound:
            found_ = poll.detector;
            // The found detector goes into input k_ of the image as soon as it is reported.
            StoreFoundDetector(image_, k_, found_);
            break;
        case SearchPoll::kWrongPassword:
            // A refused password leaves input k_ without a sensor.
            EndWithoutSensor();
            break;
        case SearchPoll::kPending:
            break;
    }
    return poll.state;
}

bool DetectorSearchSteps::Stop() {
    const bool sent = StopDetectorSearch(link_) == SearchSendOutcome::kSent;
    EndWithoutSensor();
    return sent;
}

void DetectorSearchSteps::EndWithoutSensor() {
    ForgetSearchedDetector(image_, k_);
}

SimReplacementOutcome RunSimCardReplacement(CommandDevice& device, CommandCaller& caller) {
    // With no version check, OpenGateway here ends as ready, access denied or not connected; the
    // default covers the last.
    switch (OpenGateway(device, false)) {
        case CommandStart::kReady:
            break;
        case CommandStart::kAccessDenied:
            return SimReplacementOutcome::kAccessDenied;
        default:
            return SimReplacementOutcome::kNotConnected;
    }
    if (!PassPasswordGate(device.link, caller)) {
        return SimReplacementOutcome::kNoPassword;
    }
    // Always replaced by ConverseSim's outcome inside the block.
    SimReplacementOutcome outcome = SimReplacementOutcome::kCancelled;
    {
        // One command from the sign-off to the card read: a stage report that comes between the
        // steps is kept for the step that waits for it.
        LinkOperation operation(device.link);
        outcome = ConverseSim(device, caller);
    }
    // Runs after the LinkOperation block has closed, so the password is dropped from the reports
    // only once the SIM command is over.
    ForgetPasswordUnlessAuthorized(device.link);
    return outcome;
}

DetectorSearchResult RunDetectorSearch(CommandDevice& device, CommandCaller& caller, ConfigImage& image,
                                       int k) {
    DetectorSearchResult result;
    // An input out of range, or one whose sensor type cannot learn an address, returns the default
    // result. Neither the gateway nor the image is touched.
    if (k < 0 || k >= kRfInputs) {
        return result;
    }
    const RfInputRecord input = RfInput(image, static_cast<std::size_t>(k));
    const std::uint8_t sensorType = input.sensorType().Get();
    if (!LearnsItsAddress(sensorType)) {
        return result;
    }
    // Gathers why the search could not begin, so every such case goes through the same image
    // change below.
    std::optional<DetectorSearchOutcome> notBegun;
    switch (OpenGateway(device, false)) {
        case CommandStart::kReady:
            break;
        case CommandStart::kAccessDenied:
            notBegun = DetectorSearchOutcome::kAccessDenied;
            break;
        default:
            notBegun = DetectorSearchOutcome::kNotConnected;
            break;
    }
    if (!notBegun && !PassPasswordGate(device.link, caller)) {
        notBegun = DetectorSearchOutcome::kNoPassword;
    }
    if (notBegun) {
        // A radio sensor without an address is of no use: the input is not used until one is learned.
        input.sensorType().Set(kSensorNotUsed);
        // The sensor type was set through the record for input k before this outcome is returned.
        result.outcome = *notBegun;
        return result;
    }
    {
        // One link command covers the search from start to stop, like the SIM swap.
        LinkOperation operation(device.link);
        DetectorSearchSteps steps(device.link, image, k);
        result = ConverseSearch(device, caller, steps);
    }
    ForgetPasswordUnlessAuthorized(device.link);
    return result;
}

TavrelAssignmentOutcome RunTavrelAssignment(CommandDevice& device, CommandCaller& caller, int t) {
    // Checked before the gateway is opened, so an unknown action sends nothing.
    if (t < 0 || t >= kTavrelAssignableActions) {
        return TavrelAssignmentOutcome::kNoSuchAction;
    }
    switch (OpenGateway(device, false)) {
        case CommandStart::kReady:
            break;
        case CommandStart::kAccessDenied:
            return TavrelAssignmentOutcome::kAccessDenied;
        default:
            return TavrelAssignmentOutcome::kNotConnected;
    }
    // Any outcome other than kSent, including this starting value, becomes kNotSent. This command
    // needs no password and does not touch the password field afterwards.
    TavrelOutcome sent = TavrelOutcome::kStopped;
    caller.Converse([&] {
        LinkOperation operation(device.link);
        sent = SendTavrelAssignment(device.link, static_cast<std::uint8_t>(t));
    });
    return sent == TavrelOutcome::kSent ? TavrelAssignmentOutcome::kSent : TavrelAssignmentOutcome::kNotSent;
}

}  // namespace korvan
