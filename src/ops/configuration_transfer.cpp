/*
 * Moves the whole configuration image between the tool and the gateway over one ReportLink. Each
 * transfer first writes its command into the link's shared transmit report and flushes the input
 * queue; the per-packet helpers then fill the same report. The read sends one request and accepts
 * packets strictly in order into a staging copy, and hands the copy over only once the last packet
 * has arrived. The write streams the packets in three phases and waits for two numbered
 * acknowledgements after each phase. Both failure helpers decide how the session flag and the
 * outcome are left.
 */
#include "ops/configuration_transfer.h"

#include <algorithm>

namespace korvan {

namespace {

// Only a code-5 reply whose first payload byte is the refusal byte counts as a wrong password; any
// other code-5 reply is treated as a wrong answer.
bool IsWrongPassword(const LinkAnswer& answer) {
    return answer.code == kPasswordStatusCode && answer.Payload(0) == kAnswerRefused;
}

// A request that was never taken, or a stop, leaves SessionAuthorized as it was; every other read
// failure clears it.
ReadResult ReadFailed(ReportLink& link, ReadOutcome outcome, std::size_t expected) {
    if (outcome != ReadOutcome::kNotSent && outcome != ReadOutcome::kStopped) {
        link.SetSessionAuthorized(false);
    }
    return {outcome, expected};
}

// A pending stop request overrides the outcome the caller named, so a wait ended by RequestStop is
// reported as kStopped; the session flag is cleared in every case, a stop included.
WriteResult WriteFailed(ReportLink& link, WriteOutcome outcome, std::size_t packet,
                        std::uint8_t acknowledgement = 0) {
    if (link.StopRequested()) {
        outcome = WriteOutcome::kStopped;
    }
    link.SetSessionAuthorized(false);
    return {outcome, packet, acknowledgement};
}

// The two acknowledgements after a phase: code 2 with payload byte 0 = `first`, then `first + 1`,
// the second within `lastTimeout`.
bool AwaitAcknowledgements(ReportLink& link, std::uint8_t first, std::chrono::milliseconds lastTimeout,
                           std::uint8_t& failedStep) {
    // `first + 1` is computed as int, so the loop runs exactly twice; with first 5 it awaits step
    // 5 within the exchange time-out, then step 6 within `lastTimeout`.
    for (std::uint8_t step = first; step <= first + 1; ++step) {
        link.RequestReply();
        const auto timeout = step == first ? link.Timeouts().exchange : lastTimeout;
        if (!link.WaitReply(timeout)) {
            failedStep = step;
            return false;
        }
        const LinkAnswer answer = link.Answer();
        // The reply must carry the write command and echo the awaited step in payload byte 0; a
        // reply with step 4 while step 3 is awaited fails with failedStep 3.
        if (answer.code != kWriteCommand || answer.Payload(0) != step) {
            failedStep = step;
            return false;
        }
    }
    return true;
}

}  // namespace

// The index is written big-endian: packet 300 gives bytes 0x01 and 0x2C.
void PutPacket(TxReport& report, const ConfigImage& image, std::size_t index) {
    report[kPayloadOffset] = static_cast<std::uint8_t>(index >> 8);
    report[kPayloadOffset + 1] = static_cast<std::uint8_t>(index & 0xFF);
    const auto packet = image.Packet(index);
    std::copy(packet.begin(), packet.end(), report.begin() + kPacketDataOffset);
}

ReadResult ReadConfiguration(ReportLink& link, ConfigImage& image) {
    TxReport& tx = link.Tx();
    tx[1] = 0;
    tx[kCommandByte] = kReadCommand;

    // Reports queued before the request would otherwise be read as packets.
    link.FlushInput();
    link.StartRequest();
    if (!link.WaitSent()) {
        link.CancelSend();
        return ReadFailed(link, link.StopRequested() ? ReadOutcome::kStopped : ReadOutcome::kNotSent, 0);
    }

    // The packets land here first: the image is replaced only by a complete read.
    ConfigImage staging = image;
    std::size_t expected = 0;
    for (;;) {
        link.RequestReply();
        if (!link.WaitReply()) {
            return ReadFailed(link, link.StopRequested() ? ReadOutcome::kStopped : ReadOutcome::kNoAnswer,
                              expected);
        }
        const LinkAnswer answer = link.Answer();
        if (answer.code != kReadCommand) {
            return ReadFailed(link, IsWrongPassword(answer) ? ReadOutcome::kWrongPassword : ReadOutcome::kWrongAnswer,
                              expected);
        }
        // Big-endian as written by PutPacket: payload bytes 0x01 and 0x7F give packet 383.
        const std::size_t index = static_cast<std::size_t>(answer.Payload(0)) * 256 + answer.Payload(1);
        // A gap is refused but a repeat is accepted. With 10 expected, index 12 ends the read as
        // kWrongAnswer, while index 7 is stored again and expected falls back to 8, so the stream
        // must resume from there.
        if (index > expected || index >= kPacketCount) {
            return ReadFailed(link, ReadOutcome::kWrongAnswer, expected);
        }
        staging.SetPacket(index, std::span<const std::uint8_t, kPacketSize>(
                                     answer.report.data() + kPacketDataOffset, kPacketSize));
        expected = index + 1;
        // This is the only way out of the loop on success, so expected is then kPacketCount.
        if (index == kPacketCount - 1) {
            break;
        }
    }

    // Only a complete read resets these four link events; every failure path returns with them as
    // they are.
    link.ResetEvent(LinkEvent::kReceiveDone);
    link.ResetEvent(LinkEvent::kSendDone);
    link.ResetEvent(LinkEvent::kSendRequest);
    link.ResetEvent(LinkEvent::kReceiveRequest);
    image.Replace(staging.Data());
    return {ReadOutcome::kRead, expected};
}

WriteResult WriteConfiguration(ReportLink& link, const ConfigImage& image) {
    TxReport& tx = link.Tx();
    tx[1] = 0;
    tx[kCommandByte] = kWriteCommand;
    link.FlushInput();

    struct Phase {
        std::uint8_t firstAcknowledgement;
        std::chrono::milliseconds lastTimeout;
    };
    // The phases await acknowledgements 1-2, 3-4 and 5-6, and only the very last one gets the
    // longer lastWriteAcknowledgement time-out.
    const Phase phases[3] = {{1, link.Timeouts().exchange},
                             {3, link.Timeouts().exchange},
                             {5, link.Timeouts().lastWriteAcknowledgement}};

    for (std::size_t phase = 0; phase < 3; ++phase) {
        const std::size_t first = phase * kPacketsPerPhase;
        for (std::size_t k = first; k < first + kPacketsPerPhase; ++k) {
            PutPacket(tx, image, k);
            link.StartRequest();
            if (!link.WaitSent()) {
                link.CancelSend();
                return WriteFailed(link, WriteOutcome::kNotSent, k);
            }
            // In the second and third phases packets are only written; no reply is requested until
            // the acknowledgements.
            if (phase != 0) {
                continue;
            }
            // In the first phase every packet asks for a reply, but only packet 0's is awaited; the
            // others leave one read pending, which the first acknowledgement completes.
            link.RequestReply();
            if (k == 0) {
                if (!link.WaitReply()) {
                    return WriteFailed(link, WriteOutcome::kNoAnswer, 0);
                }
                if (IsWrongPassword(link.Answer())) {
                    return WriteFailed(link, WriteOutcome::kWrongPassword, 0);
                }
            }
        }
        std::uint8_t failedStep = 0;
        // A failed acknowledgement is charged to the phase's last packet: a missing step 6 reports
        // packet 383 and acknowledgement 6.
        if (!AwaitAcknowledgements(link, phases[phase].firstAcknowledgement, phases[phase].lastTimeout,
                                   failedStep)) {
            return WriteFailed(link, WriteOutcome::kBadAcknowledgement, first + kPacketsPerPhase - 1,
                               failedStep);
        }
    }
    // Success reports the last packet and acknowledgement 0, leaving SessionAuthorized untouched.
    return {WriteOutcome::kWritten, kPacketCount - 1, 0};
}

}  // namespace korvan
