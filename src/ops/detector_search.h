#pragma once

// Teaching the gateway a wireless sensor (command 4): the tool asks the gateway to search for one
// sensor of a type; when the gateway has learned one it answers with the sensor's 24-bit RF address
// and suffix, which go into the RF input's record. A stop request ends the search.

#include <cstdint>
#include <string>

#include "link/report_link.h"
#include "model/config_image.h"

namespace korvan {

// The sensor type whose address is shown with its suffix.
inline constexpr std::uint8_t kSuffixedSensorType = 5;

enum class SearchSendOutcome {
    kSent,
    kNotSent,  // the request was not taken within the time-out (withdrawn)
    kStopped,  // RequestStop() ended the wait
};

// Flushes the input queue, sends the start request for `sensorType` and, once it is written, asks
// for the one report that will carry the answer (poll it with PollDetectorSearch).
SearchSendOutcome StartDetectorSearch(ReportLink& link, std::uint8_t sensorType);
// Tells the gateway to stop searching. No answer is awaited.
SearchSendOutcome StopDetectorSearch(ReportLink& link);

struct FoundDetector {
    std::uint32_t address = 0;  // 24 bits
    std::uint8_t suffix = 0;    // 0 or 1
};

enum class SearchPoll {
    kPending,        // nothing has come yet
    kFound,          // code 4: a sensor was learned
    kWrongPassword,  // code 5 / 0xFF; SessionAuthorized is cleared
};

struct SearchPollResult {
    SearchPoll state = SearchPoll::kPending;
    FoundDetector detector;  // kFound
};

// Looks whether the gateway has answered. A report of any other kind (another code, or code 5 with
// a byte other than 0xFF) is passed over and the next one is asked for at once, so the answer that
// follows it is not lost.
SearchPollResult PollDetectorSearch(ReportLink& link);

// A found sensor goes into RF input k (0..9): address and suffix (for every sensor type); the
// sensor type is kept.
void StoreFoundDetector(ConfigImage& image, int k, const FoundDetector& detector);
// A search that ended without a sensor: RF input k is set to "not used" (sensor type 0) and marked
// NC in every zone.
void ForgetSearchedDetector(ConfigImage& image, int k);

// The address as the found message shows it: upper-case hexadecimal without leading zeros, and
// "/suffix" for sensor type 5 ("123456/1", "1A2B").
std::u16string DetectorAddressText(const FoundDetector& detector, std::uint8_t sensorType);

}  // namespace korvan
