/*
 * Drives the gateway's search for one wireless sensor and records its result. The start request
 * fills the link's shared transmit report and asks for one report. PollDetectorSearch is then
 * called repeatedly and only looks at whatever report has arrived. The stop request reuses the
 * same report and leaves its sensor-type byte in place. The two image functions either write a
 * learned address into an RF input record or mark that input unused.
 */
#include "ops/detector_search.h"

#include "model/operations.h"
#include "model/records.h"
#include "ops/polled_reply.h"

namespace korvan {

namespace {

// Sends whatever the transmit report holds; on a time-out the send is withdrawn and a pending stop
// request turns the outcome into kStopped.
SearchSendOutcome SendSearchRequest(ReportLink& link) {
    link.StartRequest();
    if (!link.WaitSent()) {
        link.CancelSend();
        return link.StopRequested() ? SearchSendOutcome::kStopped : SearchSendOutcome::kNotSent;
    }
    return SearchSendOutcome::kSent;
}

}  // namespace

SearchSendOutcome StartDetectorSearch(ReportLink& link, std::uint8_t sensorType) {
    TxReport& tx = link.Tx();
    tx[1] = 0;
    tx[kCommandByte] = kSearchCommand;
    tx[kPayloadOffset] = kSearchStartStep;
    tx[kPayloadOffset + 1] = sensorType;
    link.FlushInput();
    const SearchSendOutcome outcome = SendSearchRequest(link);
    // Events are reset and a report is asked for only after the request went out; a failed start
    // leaves no read pending.
    if (outcome == SearchSendOutcome::kSent) {
        link.ResetEvent(LinkEvent::kSendDone);
        link.ResetEvent(LinkEvent::kSendRequest);
        AskForReport(link);
    }
    return outcome;
}

SearchSendOutcome StopDetectorSearch(ReportLink& link) {
    TxReport& tx = link.Tx();
    tx[1] = 0;
    tx[kCommandByte] = kSearchCommand;
    tx[kPayloadOffset] = kSearchStopStep;  // payload byte 1 keeps the sensor type of the start request
    return SendSearchRequest(link);
}

SearchPollResult PollDetectorSearch(ReportLink& link) {
    SearchPollResult result;
    const std::optional<LinkAnswer> answer = ArrivedReport(link);
    if (!answer) {
        return result;
    }
    if (answer->code == kSearchCommand) {
        result.state = SearchPoll::kFound;
        // Payload bytes 1-3 form a big-endian address: 0x12, 0x34, 0x56 give 0x123456; the suffix
        // is bit 0 of byte 4, so 0x03 gives 1.
        result.detector.address = static_cast<std::uint32_t>(answer->Payload(1)) << 16 |
                                  static_cast<std::uint32_t>(answer->Payload(2)) << 8 | answer->Payload(3);
        result.detector.suffix = answer->Payload(4) & 1;
        return result;
    }
    if (answer->code == kPasswordStatusCode && answer->Payload(0) == kAnswerRefused) {
        link.SetSessionAuthorized(false);
        result.state = SearchPoll::kWrongPassword;
        return result;
    }
    // Any other report is skipped and the next one is asked for, while the result stays kPending.
    AskForReport(link);
    return result;
}

void StoreFoundDetector(ConfigImage& image, int k, const FoundDetector& detector) {
    RfInputRecord record = RfInput(image, static_cast<std::size_t>(k));
    record.rfAddress().Set(detector.address);
    record.addressSuffix().Set(detector.suffix);
}

void ForgetSearchedDetector(ConfigImage& image, int k) {
    RfInput(image, static_cast<std::size_t>(k)).sensorType().Set(0);
    SetZoneNcBits(image, k);
}

std::u16string DetectorAddressText(const FoundDetector& detector, std::uint8_t sensorType) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string digits;
    std::uint32_t address = detector.address;
    // The do-while emits at least one digit, so address 0 gives "0". For 0x1A2B, the nibbles are
    // inserted at the front: "B", "2B", "A2B", "1A2B".
    do {
        digits.insert(digits.begin(), kHex[address & 0xF]);
        address >>= 4;
    } while (address != 0);
    // Only this type gets "/" and the suffix bit, as in "123456/1".
    if (sensorType == kSuffixedSensorType) {
        digits += u'/';
        digits.push_back(static_cast<char16_t>(u'0' + (detector.suffix & 1)));
    }
    return digits;
}

}  // namespace korvan
