/*
 * Tests the SIM card sequence against a simulated gateway that expects "1234" and delays its
 * sign-off and card-read reports by 30 ms. SimCardFixture wraps the enumerator in an
 * InjectingEnumerator, reopens the link through it, and preloads the password and an authorized
 * session. Each test holds a LinkOperation, requests the sign-off, calls AwaitSimReport, then
 * polls through Await. Failure cases take a fresh faulty gateway through Reconnect.
 */
#include "ops/sim_card.h"

#include <gtest/gtest.h>

#include <thread>

#include "injecting_gateway.h"
#include "ops_fixture.h"

namespace korvan::test {
namespace {

using namespace std::chrono_literals;

struct SimCardFixture : OpsFixture {
    // The base constructor already connected and reopened through the plain enumerator. Wrapping
    // afterwards reopens, so the link's handle is the wrapper's Device, which Inject relies on.
    SimCardFixture() : OpsFixture(Options()) { WrapEnumerator(); }
    static GatewaySimulatorOptions Options() {
        GatewaySimulatorOptions options;
        options.password = "1234";
        options.signOffDelay = 30ms;
        options.cardReadDelay = 30ms;
        return options;
    }
    void Reconnect(GatewaySimulatorOptions options) {
        Connect(std::move(options));
        WrapEnumerator();
    }
    void WrapEnumerator() {
        auto wrapped = std::make_unique<InjectingEnumerator>(std::move(enumerator));
        injector = wrapped.get();
        enumerator = std::move(wrapped);
        Reopen();
        link.Tx()[kPasswordFieldOffset] = 0;
        // Copies five bytes: the four digits and the literal's terminating zero.
        std::copy_n("1234", 5, link.Tx().begin() + kPasswordFieldOffset);
        link.SetSessionAuthorized(true);
    }
    // Polls as the window's timer does until something other than kPending comes (or 2 s pass).
    SimReport Await() {
        // 200 ticks of 10 ms give the 2 s limit. Returning kPending afterwards makes the caller's
        // expectation fail instead of hanging the test.
        for (int tick = 0; tick < 200; ++tick) {
            const SimReport report = PollSimReport(link);
            if (report != SimReport::kPending) {
                return report;
            }
            std::this_thread::sleep_for(10ms);
        }
        return SimReport::kPending;
    }

    InjectingEnumerator* injector = nullptr;
};

TEST_F(SimCardFixture, SignsOffThenReadsTheNewCard) {
    LinkOperation operation(link);
    ASSERT_EQ(RequestSimSignOff(link), SimSignOffOutcome::kAccepted);
    AwaitSimReport(link);
    EXPECT_EQ(Await(), SimReport::kSignedOff);
    // The report stays until the next one is asked for.
    EXPECT_EQ(PollSimReport(link), SimReport::kSignedOff);

    // The card change goes out as a SIM request with 2 as its first payload byte, and its own
    // report must then be awaited anew.
    ASSERT_EQ(SendSimCardChanged(link), SimSendOutcome::kSent);
    EXPECT_EQ(link.Tx()[kCommandByte], kSimCommand);
    EXPECT_EQ(link.Tx()[kPayloadOffset], 2);
    AwaitSimReport(link);
    EXPECT_EQ(Await(), SimReport::kCardRead);
    EXPECT_TRUE(link.SessionAuthorized());
}

TEST_F(SimCardFixture, NothingIsReportedBeforeTheGatewayIsReady) {
    GatewaySimulatorOptions options = Options();
    // With a 2 s sign-off delay, the first poll right after AwaitSimReport finds neither a report
    // nor a response code.
    options.signOffDelay = 2000ms;
    Reconnect(options);
    LinkOperation operation(link);
    ASSERT_EQ(RequestSimSignOff(link), SimSignOffOutcome::kAccepted);
    AwaitSimReport(link);
    EXPECT_EQ(PollSimReport(link), SimReport::kPending);
    EXPECT_EQ(link.ResponseCode(), 0);
}

TEST_F(SimCardFixture, SignOffFailures) {
    struct Case {
        const char* name;
        std::string password;  // the one the gateway expects
        std::vector<SimFault> faults;
        SimSignOffOutcome outcome;
        bool authorizedAfter;
    };
    // The wrong-password case has the gateway expect "other" while the field still carries "1234".
    // Refusals lock the session, while unsent or unanswered requests leave it authorized.
    const Case cases[] = {
        {"not sent", "1234", {{SimFaultKind::kStallWrite, 7, 0, 0}}, SimSignOffOutcome::kNotSent, true},
        {"no answer",
         "1234",
         {{SimFaultKind::kNoAnswer, 7, 0, 0}, {SimFaultKind::kNoAnswer, 7, 1, 0}},
         SimSignOffOutcome::kNoAnswer,
         true},
        {"wrong password", "other", {}, SimSignOffOutcome::kRefused, false},
        {"refusal", "1234", {{SimFaultKind::kRefusal, 7, 0, 0}}, SimSignOffOutcome::kRefused, false},
        // Any answer but 5 / 0xFE counts as a refusal.
        {"other code", "1234", {{SimFaultKind::kWrongCode, 7, 0, 7}}, SimSignOffOutcome::kRefused, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatewaySimulatorOptions options = Options();
        options.password = c.password;
        options.faults = c.faults;
        // Each case needs its own gateway. Reconnect also rewraps the enumerator and restores the
        // authorized session, so authorizedAfter shows only what the sign-off did.
        Reconnect(options);
        LinkOperation operation(link);
        EXPECT_EQ(RequestSimSignOff(link), c.outcome);
        EXPECT_EQ(link.SessionAuthorized(), c.authorizedAfter);
    }
}

TEST_F(SimCardFixture, CardChangeNotSent) {
    GatewaySimulatorOptions options = Options();
    options.faults = {{SimFaultKind::kStallWrite, 7, 1, 0}};  // step 2 is the second SIM request
    Reconnect(options);
    LinkOperation operation(link);
    ASSERT_EQ(RequestSimSignOff(link), SimSignOffOutcome::kAccepted);
    AwaitSimReport(link);
    ASSERT_EQ(Await(), SimReport::kSignedOff);
    EXPECT_EQ(SendSimCardChanged(link), SimSendOutcome::kNotSent);
    EXPECT_FALSE(link.IsSignalled(LinkEvent::kSendRequest));  // withdrawn
}

TEST_F(SimCardFixture, AReportOfAnotherKindIsPassedOverAndTheStageReportStillArrives) {
    const Report unrelated[] = {MakeAnswer(8, {0x9F}), MakeAnswer(7, {3}), MakeAnswer(5, {0xFE})};
    for (const Report& report : unrelated) {
        Reconnect(Options());
        // With afterReads 1, the answer to the first SIM request is read normally and the next
        // read returns the injected report. Even the last report, an accepting answer, must be
        // passed over.
        injector->Inject({kSimCommand, 1, report});  // right after the answer to step 1
        LinkOperation operation(link);
        ASSERT_EQ(RequestSimSignOff(link), SimSignOffOutcome::kAccepted);
        AwaitSimReport(link);
        EXPECT_EQ(Await(), SimReport::kSignedOff);
    }
}

TEST_F(SimCardFixture, ACardReadReportMayComeFirst) {
    // The injection sits at the same place as above. Here the report is taken as the stage report,
    // so kCardRead comes back although only a sign-off was requested.
    injector->Inject({kSimCommand, 1, MakeAnswer(7, {2})});
    LinkOperation operation(link);
    ASSERT_EQ(RequestSimSignOff(link), SimSignOffOutcome::kAccepted);
    AwaitSimReport(link);
    EXPECT_EQ(Await(), SimReport::kCardRead);
}

}  // namespace
}  // namespace korvan::test
