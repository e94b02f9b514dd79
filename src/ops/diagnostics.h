#pragma once

// The gateway's live self-test (command 8): six pass/fail checks, the number of memory locations
// in the SIM card, the GSM signal level and the modem's IMEI. A poll re-opens the gateway each
// time, so that polling recovers by itself when the gateway is unplugged and plugged in again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "link/discovery.h"
#include "link/report_link.h"

namespace korvan {

// Gateways up to this version number send no SIM locations and no signal level.
inline constexpr std::uint16_t kLastVersionWithoutSignal = 263;
inline constexpr std::size_t kDiagnosticsChecks = 6;

struct Diagnostics {
    // In the order they are shown: backup battery (status bit 7), RF module initialisation (bit 0),
    // GSM module verification (bit 1), PIN status (bit 2), GSM module initialisation (bit 3), SMS
    // after power recovery (bit 4).
    std::array<bool, kDiagnosticsChecks> checks{};
    std::optional<int> simLocations;   // 0..254; nothing when not available
    std::optional<int> signalPercent;  // 1..100; nothing when not available
    std::string imei;                  // up to 16 characters, one per byte, ended by a zero byte
};

// Decodes the payload of a diagnostics answer (code 8) of a gateway with `deviceVersion`.
Diagnostics DecodeDiagnostics(const LinkAnswer& answer, std::uint16_t deviceVersion);

// Signal level 0..31 as a percentage: floor(level * 100 / 31), at least 1. Nothing above 31.
std::optional<int> SignalPercent(std::uint8_t level);

// The eight value lines, each ended by a line feed: "OK" or "----" for each check, the SIM
// locations in decimal or "----", the signal as "NN%" or "----".
std::u16string DiagnosticsValuesText(const Diagnostics& diagnostics);
// The IMEI grouped in threes: a blank before characters 0, 3, 6, 9, 12 and 15.
std::u16string ImeiText(const std::string& imei);

enum class DiagnosticsOutcome {
    kValues,         // code 8: `diagnostics` holds the decoded answer
    kNotConnected,   // no gateway was found
    kNotSent,        // the request was not taken within the time-out
    kNoAnswer,       // no answer within the time-out
    kWrongPassword,  // code 5 / 0xFF; SessionAuthorized is cleared
    kOtherAnswer,    // any other answer (including code 5 with another byte): nothing to show
    kStopped,        // RequestStop() ended a wait
};

struct DiagnosticsResult {
    DiagnosticsOutcome outcome = DiagnosticsOutcome::kNotConnected;
    Diagnostics diagnostics;
    bool accessDenied = false;  // kNotConnected: the gateway is present but may not be opened
};

// One poll: re-opens the gateway, flushes its input queue, sends the request and reads the answer.
// Safe to run on a thread other than the user interface's, as long as no other operation uses the
// link meanwhile; the caller brackets it as one device command (LinkOperation).
DiagnosticsResult PollDiagnostics(ReportLink& link, HidEnumerator& enumerator, DiscoveryStreams streams = {});

}  // namespace korvan
