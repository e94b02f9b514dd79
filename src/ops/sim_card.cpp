/*
 * Drives the two steps of a SIM card change on the open gateway. RequestSimSignOff is a full
 * exchange, while SendSimCardChanged only writes its request. After either, AwaitSimReport asks
 * for the unasked stage report, and PollSimReport is called repeatedly until it yields one.
 */
#include "ops/sim_card.h"

#include "ops/polled_reply.h"

namespace korvan {

namespace {

// Sets only byte 1, the command byte and payload byte 0; all other output bytes, the password
// field among them, keep what earlier requests left.
void PutSimRequest(ReportLink& link, SimStep step) {
    TxReport& tx = link.Tx();
    tx[1] = 0;
    tx[kCommandByte] = kSimCommand;
    tx[kPayloadOffset] = static_cast<std::uint8_t>(step);
}

}  // namespace

SimSignOffOutcome RequestSimSignOff(ReportLink& link) {
    PutSimRequest(link, SimStep::kSignOff);
    link.FlushInput();
    switch (link.Exchange()) {
        case ExchangeResult::kNotSent:
            return SimSignOffOutcome::kNotSent;
        case ExchangeResult::kNoAnswer:
            return SimSignOffOutcome::kNoAnswer;
        case ExchangeResult::kStopped:
            return SimSignOffOutcome::kStopped;
        case ExchangeResult::kAnswered:
            break;
    }
    const LinkAnswer answer = link.Answer();
    // Any answer other than code 5 / 0xFE, even one of another kind, is taken as a wrong password.
    if (answer.code == kPasswordStatusCode && answer.Payload(0) == kAnswerAccepted) {
        return SimSignOffOutcome::kAccepted;
    }
    link.SetSessionAuthorized(false);
    return SimSignOffOutcome::kRefused;
}

SimSendOutcome SendSimCardChanged(ReportLink& link) {
    PutSimRequest(link, SimStep::kCardChanged);
    link.FlushInput();
    link.StartRequest();
    if (!link.WaitSent()) {
        link.CancelSend();
        return link.StopRequested() ? SimSendOutcome::kStopped : SimSendOutcome::kNotSent;
    }
    return SimSendOutcome::kSent;
}

void AwaitSimReport(ReportLink& link) {
    AskForReport(link);
}

SimReport PollSimReport(ReportLink& link) {
    const std::optional<LinkAnswer> answer = ArrivedReport(link);
    if (!answer) {
        return SimReport::kPending;
    }
    // A report with code 7 and step 1 or 2 ends the wait; the stage byte alone decides which.
    if (answer->code == kSimCommand && answer->Payload(0) == kSimSignOffStep) {
        return SimReport::kSignedOff;
    }
    if (answer->code == kSimCommand && answer->Payload(0) == kSimCardReadStep) {
        return SimReport::kCardRead;
    }
    // Any other report is passed over and a new one is asked for at once, so the call still
    // returns kPending.
    AskForReport(link);
    return SimReport::kPending;
}

}  // namespace korvan
