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

enum class Waiting { kGoOn, kCancelled, kLost };

// Between two looks for a report that comes on the gateway's own time: the user may cancel, and an
// unplugged gateway (its handle dropped by the failed read) will never answer.
Waiting WaitForReport(CommandDevice& device, CommandCaller& caller) {
    if (caller.CancelRequested()) {
        return Waiting::kCancelled;
    }
    if (!device.link.HasDevice()) {
        return Waiting::kLost;
    }
    std::this_thread::sleep_for(device.pollInterval);
    return Waiting::kGoOn;
}

SimReplacementOutcome ConverseSim(CommandDevice& device, CommandCaller& caller) {
    ReportLink& link = device.link;
    switch (RequestSimSignOff(link)) {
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
    caller.ShowStage(CommandStage::kSimSigningOff);
    AwaitSimReport(link);
    for (;;) {
        switch (PollSimReport(link)) {
            case SimReport::kPending:
                switch (WaitForReport(device, caller)) {
                    case Waiting::kGoOn:
                        continue;
                    case Waiting::kCancelled:
                        return SimReplacementOutcome::kCancelled;
                    case Waiting::kLost:
                        return SimReplacementOutcome::kConnectionLost;
                }
                break;
            case SimReport::kCardRead:
                // Also when it comes while the gateway was still signing off: the card is read.
                caller.ShowStage(CommandStage::kSimCardRead);
                return SimReplacementOutcome::kCardRead;
            case SimReport::kSignedOff:
                caller.ShowStage(CommandStage::kSimChangeCard);
                if (!caller.Confirm(CommandStage::kSimChangeCard)) {
                    return SimReplacementOutcome::kCancelled;
                }
                caller.ShowStage(CommandStage::kSimReadingCard);
                // The gateway is signed off and must not be re-opened: the same handle is used.
                if (SendSimCardChanged(link) != SimSendOutcome::kSent) {
                    return SimReplacementOutcome::kCardChangeNotSent;
                }
                AwaitSimReport(link);
                break;
        }
    }
}

DetectorSearchResult ConverseSearch(CommandDevice& device, CommandCaller& caller, std::uint8_t sensorType) {
    ReportLink& link = device.link;
    DetectorSearchResult result;
    caller.ShowStage(CommandStage::kDetectorSearching);
    if (StartDetectorSearch(link, sensorType) != SearchSendOutcome::kSent) {
        result.outcome = DetectorSearchOutcome::kNotSent;
        return result;
    }
    for (;;) {
        const SearchPollResult poll = PollDetectorSearch(link);
        switch (poll.state) {
            case SearchPoll::kFound:
                result.outcome = DetectorSearchOutcome::kFound;
                result.detector = poll.detector;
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
                // The gateway is told to stop whether or not it has answered meanwhile.
                result.outcome = DetectorSearchOutcome::kCancelled;
                result.stopNotSent = StopDetectorSearch(link) != SearchSendOutcome::kSent;
                return result;
            case Waiting::kLost:
                result.outcome = DetectorSearchOutcome::kConnectionLost;
                return result;
        }
    }
}

bool LearnsItsAddress(std::uint8_t sensorType) {
    return sensorType >= kSensorNt3334 && sensorType <= kSensorArmFob;
}

}  // namespace

SimReplacementOutcome RunSimCardReplacement(CommandDevice& device, CommandCaller& caller) {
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
    SimReplacementOutcome outcome = SimReplacementOutcome::kCancelled;
    {
        // One command from the sign-off to the card read: a stage report that comes between the
        // steps is kept for the step that waits for it.
        LinkOperation operation(device.link);
        outcome = ConverseSim(device, caller);
    }
    ForgetPasswordUnlessAuthorized(device.link);
    return outcome;
}

DetectorSearchResult RunDetectorSearch(CommandDevice& device, CommandCaller& caller, ConfigImage& image,
                                       int k) {
    DetectorSearchResult result;
    if (k < 0 || k >= kRfInputs) {
        return result;
    }
    const RfInputRecord input = RfInput(image, static_cast<std::size_t>(k));
    const std::uint8_t sensorType = input.sensorType().Get();
    if (!LearnsItsAddress(sensorType)) {
        return result;
    }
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
        result.outcome = *notBegun;
        return result;
    }
    {
        LinkOperation operation(device.link);
        result = ConverseSearch(device, caller, sensorType);
    }
    if (result.outcome == DetectorSearchOutcome::kFound) {
        StoreFoundDetector(image, k, result.detector);
    } else {
        ForgetSearchedDetector(image, k);
    }
    ForgetPasswordUnlessAuthorized(device.link);
    return result;
}

TavrelAssignmentOutcome RunTavrelAssignment(CommandDevice& device, CommandCaller& caller, int t) {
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
    TavrelOutcome sent = TavrelOutcome::kStopped;
    caller.Converse([&] {
        LinkOperation operation(device.link);
        sent = SendTavrelAssignment(device.link, static_cast<std::uint8_t>(t));
    });
    return sent == TavrelOutcome::kSent ? TavrelAssignmentOutcome::kSent : TavrelAssignmentOutcome::kNotSent;
}

}  // namespace korvan
