/*
 * Checks the detector search: how a found detector's address is written as text, how a found or
 * missed detector is stored in the configuration image, and the search conversation with a
 * simulated gateway that answers after a delay. SearchFixture routes the device through an
 * InjectingEnumerator so tests can substitute answers, writes the password into the outgoing
 * report and marks the session authorized. Await polls PollDetectorSearch until the result is no
 * longer pending or a time limit passes. Reconnect rebuilds the simulator with other options and
 * repeats that preparation.
 */
#include "ops/detector_search.h"

#include <gtest/gtest.h>

#include <thread>

#include "injecting_gateway.h"
#include "model/operations.h"
#include "model/records.h"
#include "ops_fixture.h"

namespace korvan::test {
namespace {

using namespace std::chrono_literals;

// The address is printed in hexadecimal without leading zeros (0x1A2B gives 1A2B, 0 gives 0). Only
// sensor type 5 appends "/" and the suffix, even when the suffix is 0.
TEST(DetectorAddress, ShownInHexadecimalWithTheSuffixForTypeFive) {
    struct Case {
        FoundDetector detector;
        std::uint8_t sensorType;
        std::u16string text;
    };
    const Case cases[] = {
        {{0x123456, 1}, 5, u"123456/1"}, {{0x123456, 1}, 1, u"123456"}, {{0xA1B2C3, 1}, 5, u"A1B2C3/1"},
        {{0x1A2B, 0}, 3, u"1A2B"},       {{0x1A2B, 0}, 5, u"1A2B/0"},   {{0, 0}, 2, u"0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectorAddressText(c.detector, c.sensorType), c.text);
    }
}

TEST(DetectorRecord, FoundSensorKeepsItsTypeAndAMissedOneIsNotUsed) {
    ConfigImage image;
    RfInput(image, 3).sensorType().Set(5);
    StoreFoundDetector(image, 3, {0x123456, 1});
    EXPECT_EQ(RfInput(image, 3).sensorType().Get(), 5);
    EXPECT_EQ(RfInput(image, 3).rfAddress().Get(), 0x123456u);
    EXPECT_EQ(RfInput(image, 3).addressSuffix().Get(), 1);

    // The expected image is built by hand: sensor type cleared to 0 and the zone's NC bits set,
    // with the stored address fields left in place. ForgetSearchedDetector must produce exactly
    // that image.
    ConfigImage expected = image;
    RfInput(expected, 3).sensorType().Set(0);
    SetZoneNcBits(expected, 3);
    ForgetSearchedDetector(image, 3);
    EXPECT_TRUE(image == expected);
}

struct SearchFixture : OpsFixture {
    SearchFixture() : OpsFixture(Options()) { Prepare(); }
    static GatewaySimulatorOptions Options() {
        GatewaySimulatorOptions options;
        options.password = "pw";
        options.searchDelay = 30ms;
        options.searchAddress = 0x123456;
        options.searchSuffix = true;
        return options;
    }
    void Reconnect(GatewaySimulatorOptions options) {
        Connect(std::move(options));
        Prepare();
    }
    // Wrapping must come before Reopen so that the link's device is opened through the injector.
    // copy_n of 3 copies "pw" together with its terminating zero into the password field.
    void Prepare() {
        auto wrapped = std::make_unique<InjectingEnumerator>(std::move(enumerator));
        injector = wrapped.get();
        enumerator = std::move(wrapped);
        Reopen();
        std::copy_n("pw", 3, link.Tx().begin() + kPasswordFieldOffset);
        link.SetSessionAuthorized(true);
    }
    // The last poll is returned even on time-out, so a test that expects kPending after the limit
    // sees that pending result.
    SearchPollResult Await(std::chrono::milliseconds limit = 2000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const SearchPollResult result = PollDetectorSearch(link);
            if (result.state != SearchPoll::kPending || std::chrono::steady_clock::now() > end) {
                return result;
            }
            std::this_thread::sleep_for(10ms);
        }
    }

    // This points into the wrapper that enumerator owns, and each Prepare resets it when the
    // fixture reconnects.
    InjectingEnumerator* injector = nullptr;
};

TEST_F(SearchFixture, FindsTheSensorsAddress) {
    LinkOperation operation(link);
    ASSERT_EQ(StartDetectorSearch(link, 5), SearchSendOutcome::kSent);
    // Payload byte 0 is 1 for a start request, and byte 1 carries the number passed to
    // StartDetectorSearch.
    EXPECT_EQ(link.Tx()[kPayloadOffset], 1);
    EXPECT_EQ(link.Tx()[kPayloadOffset + 1], 5);
    const SearchPollResult result = Await();
    ASSERT_EQ(result.state, SearchPoll::kFound);
    EXPECT_EQ(result.detector.address, 0x123456u);
    EXPECT_EQ(result.detector.suffix, 1);
}

TEST_F(SearchFixture, SuffixIsBitZeroOfItsByte) {
    // The injected payload is 0, then the address bytes 12 34 56, then 0x03. Only bit 0 of 0x03
    // becomes the suffix, so the suffix is 1 and not 3.
    injector->Inject({kSearchCommand, 0, MakeAnswer(4, {0, 0x12, 0x34, 0x56, 0x03})});
    LinkOperation operation(link);
    ASSERT_EQ(StartDetectorSearch(link, 1), SearchSendOutcome::kSent);
    const SearchPollResult result = Await();
    ASSERT_EQ(result.state, SearchPoll::kFound);
    EXPECT_EQ(result.detector.address, 0x123456u);
    EXPECT_EQ(result.detector.suffix, 1);
}

TEST_F(SearchFixture, WrongPasswordLocksTheSession) {
    GatewaySimulatorOptions options = Options();
    options.password = "other";
    Reconnect(options);
    LinkOperation operation(link);
    ASSERT_EQ(StartDetectorSearch(link, 2), SearchSendOutcome::kSent);
    EXPECT_EQ(Await().state, SearchPoll::kWrongPassword);
    EXPECT_FALSE(link.SessionAuthorized());
}

// Each report is skipped by the poll, and the gateway's real answer after it still yields the
// address with the session kept. Reconnecting for each report gives each one a fresh injector.
TEST_F(SearchFixture, AnIgnoredReportIsFollowedByTheRealAnswer) {
    const Report ignored[] = {MakeAnswer(5, {0xFE}), MakeAnswer(8, {0x9F}), MakeAnswer(0, {})};
    for (const Report& report : ignored) {
        Reconnect(Options());
        injector->Inject({kSearchCommand, 0, report});
        LinkOperation operation(link);
        ASSERT_EQ(StartDetectorSearch(link, 5), SearchSendOutcome::kSent);
        const SearchPollResult result = Await();
        ASSERT_EQ(result.state, SearchPoll::kFound);
        EXPECT_EQ(result.detector.address, 0x123456u);
        EXPECT_TRUE(link.SessionAuthorized());
    }
}

TEST_F(SearchFixture, StopRequestEndsTheSearch) {
    GatewaySimulatorOptions options = Options();
    // A 300 ms delay leaves time to stop before the address would come, and the 600 ms wait below
    // outlasts it.
    options.searchDelay = 300ms;
    Reconnect(options);
    LinkOperation operation(link);
    ASSERT_EQ(StartDetectorSearch(link, 5), SearchSendOutcome::kSent);
    // Counting requests shows the stop sent exactly one request, carrying kSearchCommand with
    // payload byte 2.
    const std::uint64_t before = gateway->RequestsReceived();
    ASSERT_EQ(StopDetectorSearch(link), SearchSendOutcome::kSent);
    EXPECT_EQ(gateway->RequestsReceived(), before + 1);
    EXPECT_EQ(link.Tx()[kCommandByte], kSearchCommand);
    EXPECT_EQ(link.Tx()[kPayloadOffset], 2);
    // The gateway has dropped the search: no address comes.
    EXPECT_EQ(Await(600ms).state, SearchPoll::kPending);
}

// First the start request itself is stalled: it reports kNotSent and leaves neither the send nor
// the receive event signalled. Then the fault's index 1 stalls only the second request, the stop.
TEST_F(SearchFixture, RequestsNotSent) {
    GatewaySimulatorOptions options = Options();
    options.faults = {{SimFaultKind::kStallWrite, 4, 0, 0}};
    Reconnect(options);
    {
        LinkOperation operation(link);
        EXPECT_EQ(StartDetectorSearch(link, 5), SearchSendOutcome::kNotSent);
        EXPECT_FALSE(link.IsSignalled(LinkEvent::kSendRequest));
        EXPECT_FALSE(link.IsSignalled(LinkEvent::kReceiveRequest));  // no reply was asked for
    }
    options.faults = {{SimFaultKind::kStallWrite, 4, 1, 0}};
    Reconnect(options);
    LinkOperation operation(link);
    ASSERT_EQ(StartDetectorSearch(link, 5), SearchSendOutcome::kSent);
    EXPECT_EQ(StopDetectorSearch(link), SearchSendOutcome::kNotSent);
}

}  // namespace
}  // namespace korvan::test
