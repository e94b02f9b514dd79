#pragma once

// Moving the whole configuration image between the tool and the gateway: the read (command 3), a
// stream of 384 packets, and the write (command 2), 384 packets in three phases of 128, each phase
// answered by two acknowledgements.

#include <cstddef>
#include <cstdint>

#include "link/protocol.h"
#include "link/report_link.h"
#include "model/config_image.h"

namespace korvan {

// The reports each transfer waits for, written or answered: at one report per millisecond on the
// wire, the least time it can take. The read: its request and every packet; the write: every packet,
// the answer to packet 0 and two acknowledgements per phase.
inline constexpr std::size_t kReadWaitedReports = 1 + kPacketCount;
inline constexpr std::size_t kWriteWaitedReports = kPacketCount + 1 + 2 * (kPacketCount / kPacketsPerPhase);

// Packet k in the payload of a report: bytes 0-1 the index (big-endian), bytes 2-33 the image bytes.
void PutPacket(TxReport& report, const ConfigImage& image, std::size_t index);

enum class ReadOutcome {
    kRead,           // packets 0-383 accepted; the image holds the gateway's configuration
    kNotSent,        // the read request was not taken within the time-out (session unchanged)
    kNoAnswer,       // a packet did not come within the time-out
    kWrongPassword,  // the wrong-password reply
    kWrongAnswer,    // an answer of another code, or a packet index beyond the next one expected
    kStopped,        // RequestStop() ended a wait
};

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::kNotSent;
    // The next packet index the read was waiting for when it ended (384 after a complete read).
    std::size_t expectedIndex = 0;
};

// Reads the configuration from the open gateway. The packets are received into a staging image:
// `image` is replaced only when packet 383 has been accepted, so a failed read leaves it exactly as
// it was. A packet whose index is below the next one expected is taken again (the gateway may
// repeat part of its stream). Flushes the input queue first. Every failure after the request was
// sent clears SessionAuthorized.
ReadResult ReadConfiguration(ReportLink& link, ConfigImage& image);

enum class WriteOutcome {
    kWritten,             // every phase acknowledged
    kNotSent,             // a packet was not taken within the time-out
    kNoAnswer,            // no answer to packet 0 within the time-out
    kWrongPassword,       // the wrong-password reply to packet 0
    kBadAcknowledgement,  // a phase acknowledgement missing, late, of another code or step
    kStopped,             // RequestStop() ended a wait
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::kNotSent;
    std::size_t packet = 0;        // the packet being written when it failed
    std::uint8_t acknowledgement = 0;  // the acknowledgement (1-6) awaited when it failed, else 0
};

// Writes `image` to the open gateway. Flushes the input queue first. Every failure clears
// SessionAuthorized; success leaves it set.
WriteResult WriteConfiguration(ReportLink& link, const ConfigImage& image);

}  // namespace korvan
