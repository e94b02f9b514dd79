/*
 * Sends the command-10 request with one action byte and waits only for it to be written; any
 * answer is not read.
 */
#include "ops/tavrel.h"

namespace korvan {

TavrelOutcome SendTavrelAssignment(ReportLink& link, std::uint8_t action) {
    link.FlushInput();
    TxReport& tx = link.Tx();
    tx[1] = 0;
    tx[kCommandByte] = kTavrelCommand;
    tx[kPayloadOffset] = action;
    link.StartRequest();
    if (!link.WaitSent()) {
        link.CancelSend();
        return link.StopRequested() ? TavrelOutcome::kStopped : TavrelOutcome::kNotSent;
    }
    return TavrelOutcome::kSent;
}

}  // namespace korvan
