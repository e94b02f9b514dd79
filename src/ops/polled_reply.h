#pragma once

// Answers that arrive on the gateway's own time (the SIM card stages, a detector found by the
// search): the operation asks the reader for one report and looks, now and then, whether it came.

#include <optional>

#include "link/report_link.h"

namespace korvan {

// Asks the reader for the next input report. ResponseCode is set to 0 first and the previous
// report's ReceiveDone is cleared, so an earlier answer is never taken for the new one.
inline void AskForReport(ReportLink& link) {
    link.ResetEvent(LinkEvent::kReceiveDone);
    link.SetResponseCode(0);
    link.RequestReply();
}

// The report asked for, once it has come; nothing while it has not. The reader reads no further
// report until the next AskForReport, so the answer stays put while the caller looks at it.
inline std::optional<LinkAnswer> ArrivedReport(const ReportLink& link) {
    if (!link.IsSignalled(LinkEvent::kReceiveDone)) {
        return std::nullopt;
    }
    return link.Answer();
}

}  // namespace korvan
