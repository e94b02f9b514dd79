#pragma once

// The gateway's name and firmware version (command 6), and the tool's own version.

#include <cstdint>
#include <string>
#include <string_view>

#include "link/report_link.h"

namespace korvan {

// The version this tool shows as its own.
inline constexpr std::u16string_view kProgramVersion = u"1.08f";

struct GatewayVersion {
    std::string name;             // 8-bit text, one character per byte
    std::string firmwareVersion;  // 8-bit text
};

// The two texts of an answer, each ending at its first zero byte (or at the end of the report).
GatewayVersion ReadGatewayVersion(const RxReport& report);

// Without a gateway the input report is given "-----" in both fields, so the window that shows
// them reads five dashes.
void WriteVersionPlaceholder(ReportLink& link);

enum class VersionOutcome {
    kAnswered,     // code 6: `version` holds the texts
    kNotSent,      // the request was not taken within the time-out (withdrawn)
    kNoAnswer,     // no answer within the time-out (the reply request is withdrawn)
    kOtherAnswer,  // an answer of another code
    kStopped,      // RequestStop() ended a wait
};

struct VersionResult {
    VersionOutcome outcome = VersionOutcome::kNotSent;
    GatewayVersion version;
};

// Asks the open gateway for its name and firmware version. Needs no password. Flushes the input
// queue first.
VersionResult QueryGatewayVersion(ReportLink& link);

}  // namespace korvan
