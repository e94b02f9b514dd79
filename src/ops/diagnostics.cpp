/*
 * Decodes and displays the gateway's self-test answer and runs one poll of it. PollDiagnostics
 * re-opens the gateway, sends the request in one Exchange, and passes a code-8 answer together
 * with the device version to DecodeDiagnostics. DecodeDiagnostics maps status bits through
 * kCheckBits and converts the signal level with SignalPercent. The two text functions turn the
 * decoded values into the display lines.
 */
#include "ops/diagnostics.h"

namespace korvan {

namespace {

inline constexpr std::uint8_t kHighestSignalLevel = 31;
// Status bits in the order of the shown checks.
inline constexpr std::array<int, kDiagnosticsChecks> kCheckBits = {7, 0, 1, 2, 3, 4};

void AppendNumber(std::u16string& text, int value) {
    // std::to_string yields only ASCII digits and a minus sign, so each char widens to the same
    // UTF-16 code.
    for (const char c : std::to_string(value)) {
        text.push_back(static_cast<char16_t>(c));
    }
}

}  // namespace

std::optional<int> SignalPercent(std::uint8_t level) {
    if (level > kHighestSignalLevel) {
        return std::nullopt;
    }
    // Integer division floors: level 15 gives 1500 / 31 = 48, level 31 gives 100, and level 0
    // gives 0, which is raised to 1 below.
    const int percent = level * 100 / kHighestSignalLevel;
    return percent == 0 ? 1 : percent;
}

Diagnostics DecodeDiagnostics(const LinkAnswer& answer, std::uint16_t deviceVersion) {
    Diagnostics d;
    const std::uint8_t status = answer.Payload(0);
    for (std::size_t i = 0; i < kDiagnosticsChecks; ++i) {
        d.checks[i] = ((status >> kCheckBits[i]) & 1) != 0;
    }
    // Older gateways leave these bytes undefined.
    const bool hasSignal = deviceVersion > kLastVersionWithoutSignal;
    // Versions 263 and lower leave both optional values empty; the kNotAvailable byte leaves only
    // simLocations empty, while signalPercent is still empty for a level above 31.
    if (hasSignal && answer.Payload(1) != kNotAvailable) {
        d.simLocations = answer.Payload(1);
    }
    if (hasSignal) {
        d.signalPercent = SignalPercent(answer.Payload(2));
    }
    // Reads at most kImeiLength bytes from kImeiOffset and stops at the first zero byte; without
    // one, all kImeiLength bytes are taken.
    for (std::size_t i = 0; i < kImeiLength; ++i) {
        const std::uint8_t c = answer.Payload(kImeiOffset + i);
        if (c == 0) {
            break;
        }
        d.imei.push_back(static_cast<char>(c));
    }
    return d;
}

std::u16string DiagnosticsValuesText(const Diagnostics& diagnostics) {
    std::u16string text;
    // The six check lines come first, then SIM locations, then signal: 12 locations at 48% add
    // "12\n48%\n".
    for (const bool passed : diagnostics.checks) {
        text += passed ? u"OK\n" : u"----\n";
    }
    if (diagnostics.simLocations) {
        AppendNumber(text, *diagnostics.simLocations);
        text += u"\n";
    } else {
        text += u"----\n";
    }
    if (diagnostics.signalPercent) {
        AppendNumber(text, *diagnostics.signalPercent);
        text += u"%\n";
    } else {
        text += u"----\n";
    }
    return text;
}

std::u16string ImeiText(const std::string& imei) {
    std::u16string text;
    // A blank precedes every third character, starting with the first: "123456" gives " 123 456".
    for (std::size_t i = 0; i < imei.size() && i < kImeiLength; ++i) {
        if (i % 3 == 0) {
            text.push_back(u' ');
        }
        // Each byte is the character of the same code.
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(imei[i])));
    }
    return text;
}

DiagnosticsResult PollDiagnostics(ReportLink& link, HidEnumerator& enumerator, DiscoveryStreams streams) {
    DiagnosticsResult result;
    // The gateway is re-opened on every poll; when it is not found, the result carries only
    // kNotConnected and the accessDenied flag.
    const ReopenResult reopened = ReopenGateway(link, enumerator, streams);
    if (!reopened.found) {
        result.outcome = DiagnosticsOutcome::kNotConnected;
        result.accessDenied = reopened.accessDenied;
        return result;
    }
    link.FlushInput();
    TxReport& tx = link.Tx();
    tx[1] = 0;
    tx[kCommandByte] = kDiagnosticsCommand;
    tx[kPayloadOffset] = kDiagnosticsRequestStep;
    // Outcomes without an answer are returned as they are and leave SessionAuthorized unchanged.
    switch (link.Exchange()) {
        case ExchangeResult::kNotSent:
            result.outcome = DiagnosticsOutcome::kNotSent;
            return result;
        case ExchangeResult::kNoAnswer:
            result.outcome = DiagnosticsOutcome::kNoAnswer;
            return result;
        case ExchangeResult::kStopped:
            result.outcome = DiagnosticsOutcome::kStopped;
            return result;
        case ExchangeResult::kAnswered:
            break;
    }
    const LinkAnswer answer = link.Answer();
    if (answer.code == kDiagnosticsCommand) {
        result.outcome = DiagnosticsOutcome::kValues;
        result.diagnostics = DecodeDiagnostics(answer, link.DeviceVersion());
    } else if (answer.code == kPasswordStatusCode && answer.Payload(0) == kAnswerRefused) {
        link.SetSessionAuthorized(false);
        result.outcome = DiagnosticsOutcome::kWrongPassword;
    } else {
        result.outcome = DiagnosticsOutcome::kOtherAnswer;
    }
    return result;
}

}  // namespace korvan
