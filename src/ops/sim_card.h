#pragma once

// Replacing the SIM card without a power cycle (command 7): the gateway signs off the GSM network
// (step 1), reports when it has done so, then, after the user has swapped the card and confirmed
// it (step 2), reports when it has read the new card. The reports come unasked, whenever the
// gateway is ready; the caller polls for them.

#include <cstdint>

#include "link/report_link.h"

namespace korvan {

enum class SimStep : std::uint8_t {
    kSignOff = kSimSignOffStep,       // sign off the GSM network for a card change
    kCardChanged = kSimCardReadStep,  // the card has been changed: read it
};

enum class SimSignOffOutcome {
    kAccepted,  // code 5 / 0xFE: the gateway signs off and will report when it has
    kNotSent,   // the request was not taken within the time-out (withdrawn)
    kNoAnswer,  // no answer within the time-out
    kRefused,   // any other answer counts as a wrong password; SessionAuthorized is cleared
    kStopped,   // RequestStop() ended a wait
};

// Step 1 on the open gateway. Flushes the input queue first.
SimSignOffOutcome RequestSimSignOff(ReportLink& link);

enum class SimSendOutcome {
    kSent,
    kNotSent,  // the request was not taken within the time-out (withdrawn)
    kStopped,
};

// Step 2 on the device already held (no re-open): flushes the input queue, writes the request and
// waits until it is written. No answer is awaited here: the card report is polled for.
SimSendOutcome SendSimCardChanged(ReportLink& link);

enum class SimReport {
    kPending,    // nothing has come yet
    kSignedOff,  // code 7 / 1: the card may be swapped
    kCardRead,   // code 7 / 2: the new card has been read
};

// Asks for the next report of the gateway; call it after step 1 was accepted and after step 2 was
// sent, then poll with PollSimReport.
void AwaitSimReport(ReportLink& link);

// Looks whether a stage report has come. A report of any other kind is passed over and the next
// one is asked for at once, so the stage report that follows it is not lost.
SimReport PollSimReport(ReportLink& link);

}  // namespace korvan
