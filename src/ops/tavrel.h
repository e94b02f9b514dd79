#pragma once

// Linking an action of the configuration to a Tavrel touch panel (command 10): the tool sends the
// action's number and the gateway does the rest. No answer is awaited.

#include <cstdint>

#include "link/report_link.h"

namespace korvan {

enum class TavrelOutcome {
    kSent,     // the request was written within the time-out
    kNotSent,  // it was not (withdrawn)
    kStopped,  // RequestStop() ended the wait
};

// Sends Tavrel action `action` (0..9) to the open gateway. Flushes the input queue first. Needs no
// password.
TavrelOutcome SendTavrelAssignment(ReportLink& link, std::uint8_t action);

}  // namespace korvan
