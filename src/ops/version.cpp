/*
 * Reads the gateway name and firmware version as zero-ended texts from an input report, and can
 * overwrite both fields of the link's stored input report with a dash placeholder.
 */
#include "ops/version.h"

namespace korvan {

namespace {

inline constexpr std::size_t kPlaceholderDashes = 5;

// Copies bytes starting at the payload-relative offset until a zero byte or the report's end; a
// field without a zero runs on into the bytes after it.
std::string ZeroEnded(const RxReport& report, std::size_t payloadOffset) {
    std::string text;
    for (std::size_t i = kPayloadOffset + payloadOffset; i < report.size() && report[i] != 0; ++i) {
        text.push_back(static_cast<char>(report[i]));
    }
    return text;
}

// Writes six bytes, five dashes and the ending zero, so ReadGatewayVersion then reads "-----" from
// that field.
void PutDashes(RxReport& report, std::size_t payloadOffset) {
    for (std::size_t i = 0; i < kPlaceholderDashes; ++i) {
        report[kPayloadOffset + payloadOffset + i] = '-';
    }
    report[kPayloadOffset + payloadOffset + kPlaceholderDashes] = 0;
}

}  // namespace

GatewayVersion ReadGatewayVersion(const RxReport& report) {
    return {ZeroEnded(report, kGatewayNameOffset), ZeroEnded(report, kFirmwareVersionOffset)};
}

// Edits a copy of the input report and stores it back with SetRx, so only the two version fields
// change.
void WriteVersionPlaceholder(ReportLink& link) {
    RxReport report = link.Rx();
    PutDashes(report, kGatewayNameOffset);
    PutDashes(report, kFirmwareVersionOffset);
    link.SetRx(report);
}

VersionResult QueryGatewayVersion(ReportLink& link) {
    VersionResult result;
    TxReport& tx = link.Tx();
    tx[1] = 0;
    tx[kCommandByte] = kVersionCommand;
    link.FlushInput();
    switch (link.Exchange()) {
        case ExchangeResult::kNotSent:
            result.outcome = VersionOutcome::kNotSent;
            return result;
        case ExchangeResult::kNoAnswer:
            // The reply that was asked for but never came is withdrawn; kNotSent returns without
            // CancelReply.
            link.CancelReply();
            result.outcome = VersionOutcome::kNoAnswer;
            return result;
        case ExchangeResult::kStopped:
            link.CancelReply();
            result.outcome = VersionOutcome::kStopped;
            return result;
        case ExchangeResult::kAnswered:
            break;
    }
    const LinkAnswer answer = link.Answer();
    // An answer with another code leaves `version` at its default and reports kOtherAnswer.
    if (answer.code != kVersionCommand) {
        result.outcome = VersionOutcome::kOtherAnswer;
        return result;
    }
    result.outcome = VersionOutcome::kAnswered;
    result.version = ReadGatewayVersion(answer.report);
    return result;
}

}  // namespace korvan
