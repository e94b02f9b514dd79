/*
 * Checks decoding and polling of gateway diagnostics: a status byte, a SIM locations count, a
 * signal level and an IMEI in the answer payload, shown as lines of text that depend on the
 * gateway's version number. The decoding tests build answers with DiagnosticsAnswer and call the
 * decoders directly. DiagnosticsFixture runs PollDiagnostics against a simulator, through the link
 * and the enumerator, to check the outcomes for faults, unplugging and stop requests and whether
 * the session stays authorized.
 */
#include "ops/diagnostics.h"

#include <gtest/gtest.h>

#include <thread>

#include "injecting_gateway.h"
#include "ops_fixture.h"

namespace korvan::test {
namespace {

using namespace std::chrono_literals;

// Payload bytes 0 to 2 hold status, SIM count and signal, and the IMEI characters follow from byte
// 3. No terminator is written, so the IMEI ends at whatever zero byte the report already held
// after it.
LinkAnswer DiagnosticsAnswer(std::uint8_t status, std::uint8_t sim, std::uint8_t signal, const char* imei) {
    LinkAnswer answer{kDiagnosticsCommand, MakeAnswer(kDiagnosticsCommand, {status, sim, signal})};
    for (std::size_t i = 0; imei[i] != 0; ++i) {
        answer.report[kPayloadOffset + 3 + i] = static_cast<std::uint8_t>(imei[i]);
    }
    return answer;
}

TEST(DiagnosticsDecoding, ValuesAsShown) {
    struct Case {
        const char* name;
        std::uint8_t status, sim, signal;
        std::uint16_t version;
        std::u16string values;
    };
    // There are six status lines: bit 7 drives the first, bit 0 the second and bit 4 the sixth,
    // and 0x60 shows that bits 5 and 6 drive none. SIM 255 shows as ---- while 254 is shown, and a
    // signal of 32 has no percent. Version 0x0107 hides the SIM and signal lines, while 0x0108
    // (264) shows them.
    const Case cases[] = {
        {"status 0x81", 0x81, 12, 31, 264, u"OK\nOK\n----\n----\n----\n----\n12\n100%\n"},
        {"every check", 0xFF, 0, 15, 264, u"OK\nOK\nOK\nOK\nOK\nOK\n0\n48%\n"},
        {"no check", 0x60, 255, 1, 264, u"----\n----\n----\n----\n----\n----\n----\n3%\n"},
        {"signal 0", 0x01, 254, 0, 264, u"----\nOK\n----\n----\n----\n----\n254\n1%\n"},
        {"signal 32", 0x10, 5, 32, 264, u"----\n----\n----\n----\n----\nOK\n5\n----\n"},
        {"version 0x0107", 0x80, 12, 31, 0x0107, u"OK\n----\n----\n----\n----\n----\n----\n----\n"},
        {"version 0x0108", 0x80, 12, 31, 0x0108, u"OK\n----\n----\n----\n----\n----\n12\n100%\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Diagnostics d = DecodeDiagnostics(DiagnosticsAnswer(c.status, c.sim, c.signal, ""), c.version);
        EXPECT_EQ(DiagnosticsValuesText(d), c.values);
    }
}

// The IMEI is printed as groups of three digits, each preceded by a space, so 16 digits end with a
// lone "8", and an empty IMEI gives empty text.
TEST(DiagnosticsDecoding, ImeiGroupedInThrees) {
    struct Case {
        const char* imei;
        std::u16string text;
    };
    const Case cases[] = {
        {"3520990012345678", u" 352 099 001 234 567 8"},
        {"1234", u" 123 4"},  // the fifth byte is zero
        {"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imei);
        const Diagnostics d = DecodeDiagnostics(DiagnosticsAnswer(0, 0, 0, c.imei), 264);
        EXPECT_EQ(d.imei, c.imei);
        EXPECT_EQ(ImeiText(d.imei), c.text);
    }
}

// The field is 16 bytes long, and a byte past it is not read even when no zero ends the field.
TEST(DiagnosticsDecoding, ImeiWithoutZeroStopsAfterSixteenBytes) {
    LinkAnswer answer = DiagnosticsAnswer(0, 0, 0, "1234567890123456");
    answer.report[kPayloadOffset + 3 + 16] = '9';  // beyond the field
    EXPECT_EQ(DecodeDiagnostics(answer, 264).imei, "1234567890123456");
}

// Levels 0 to 31 map to 1 to 100 percent (15 gives 48, 1 gives 3), and levels of 32 and above have
// no value.
TEST(DiagnosticsDecoding, SignalPercent) {
    EXPECT_EQ(SignalPercent(31), 100);
    EXPECT_EQ(SignalPercent(15), 48);
    EXPECT_EQ(SignalPercent(1), 3);
    EXPECT_EQ(SignalPercent(0), 1);
    EXPECT_EQ(SignalPercent(32), std::nullopt);
    EXPECT_EQ(SignalPercent(255), std::nullopt);
}

struct DiagnosticsFixture : OpsFixture {
    DiagnosticsFixture() : OpsFixture(Options()) { Authorize(); }
    static GatewaySimulatorOptions Options() {
        GatewaySimulatorOptions options;
        options.password = "pw";
        options.diagnostics.status = 0x81;
        options.diagnostics.simLocations = 200;
        options.diagnostics.signalLevel = 31;
        options.diagnostics.imei = "490154203237518";
        return options;
    }
    void Reconnect(GatewaySimulatorOptions options) {
        Connect(std::move(options));
        Authorize();
    }
    void Authorize() {
        std::copy_n("pw", 3, link.Tx().begin() + kPasswordFieldOffset);
        link.SetSessionAuthorized(true);
    }
    // The output and error streams are local, so whatever PollDiagnostics writes to them is
    // discarded.
    DiagnosticsResult Poll() {
        LinkOperation operation(link);
        std::ostringstream out, err;
        return PollDiagnostics(link, *enumerator, {&out, &err});
    }
};

TEST_F(DiagnosticsFixture, PollShowsTheGatewaysValues) {
    const DiagnosticsResult result = Poll();
    ASSERT_EQ(result.outcome, DiagnosticsOutcome::kValues);
    EXPECT_EQ(DiagnosticsValuesText(result.diagnostics), u"OK\nOK\n----\n----\n----\n----\n200\n100%\n");
    EXPECT_EQ(ImeiText(result.diagnostics.imei), u" 490 154 203 237 518");
    EXPECT_EQ(link.Tx()[kCommandByte], kDiagnosticsCommand);
    // The poll sends the diagnostics command with payload byte 0 set to 1.
    EXPECT_EQ(link.Tx()[kPayloadOffset], 1);
}

TEST_F(DiagnosticsFixture, OldGatewayHasNoSimLocationsNorSignal) {
    GatewaySimulatorOptions options = Options();
    options.versionNumber = 0x0107;
    Reconnect(options);
    const DiagnosticsResult result = Poll();
    ASSERT_EQ(result.outcome, DiagnosticsOutcome::kValues);
    EXPECT_EQ(DiagnosticsValuesText(result.diagnostics), u"OK\nOK\n----\n----\n----\n----\n----\n----\n");
}

// Each case reconnects with its own password and faults. Only the wrong password clears the
// session, while a request not sent, no answer and another code leave it authorized.
TEST_F(DiagnosticsFixture, Failures) {
    struct Case {
        const char* name;
        std::string password;
        std::vector<SimFault> faults;
        DiagnosticsOutcome outcome;
        bool authorizedAfter;
    };
    const Case cases[] = {
        {"not sent", "pw", {{SimFaultKind::kStallWrite, 8, 0, 0}}, DiagnosticsOutcome::kNotSent, true},
        {"no answer", "pw", {{SimFaultKind::kNoAnswer, 8, 0, 0}}, DiagnosticsOutcome::kNoAnswer, true},
        {"wrong password", "other", {}, DiagnosticsOutcome::kWrongPassword, false},
        {"other code", "pw", {{SimFaultKind::kWrongCode, 8, 0, 0}}, DiagnosticsOutcome::kOtherAnswer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatewaySimulatorOptions options = Options();
        options.password = c.password;
        options.faults = c.faults;
        Reconnect(options);
        EXPECT_EQ(Poll().outcome, c.outcome);
        EXPECT_EQ(link.SessionAuthorized(), c.authorizedAfter);
    }
}

// The injected answer carries 0xFE, a password status that is not the refusal, so the poll reports
// kOtherAnswer and keeps the session.
TEST_F(DiagnosticsFixture, PasswordStatusOtherThanRefusalIsAnotherAnswer) {
    auto wrapped = std::make_unique<InjectingEnumerator>(std::move(enumerator));
    wrapped->Inject({kDiagnosticsCommand, 0, MakeAnswer(5, {0xFE})});
    enumerator = std::move(wrapped);
    EXPECT_EQ(Poll().outcome, DiagnosticsOutcome::kOtherAnswer);
    EXPECT_TRUE(link.SessionAuthorized());
}

// After unplugging, a poll reports kNotConnected and the link drops its device. After plugging
// back in, the next poll reaches the gateway again through the enumerator it is given.
TEST_F(DiagnosticsFixture, UnpluggedAndPluggedBackWhilePolling) {
    ASSERT_EQ(Poll().outcome, DiagnosticsOutcome::kValues);
    gateway->SetPlugged(false);
    EXPECT_EQ(Poll().outcome, DiagnosticsOutcome::kNotConnected);
    EXPECT_FALSE(link.HasDevice());
    gateway->SetPlugged(true);
    EXPECT_EQ(Poll().outcome, DiagnosticsOutcome::kValues);
    EXPECT_TRUE(link.SessionAuthorized());  // polling leaves the session alone
}

TEST_F(DiagnosticsFixture, UnpluggedDuringARequest) {
    GatewaySimulatorOptions options = Options();
    options.faults = {{SimFaultKind::kUnplug, 8, 1, 0}};  // the second poll's request
    Reconnect(options);
    ASSERT_EQ(Poll().outcome, DiagnosticsOutcome::kValues);
    // The unplug happens during this request, so it is reported as not sent, and only the next
    // poll finds no device.
    EXPECT_EQ(Poll().outcome, DiagnosticsOutcome::kNotSent);
    EXPECT_EQ(Poll().outcome, DiagnosticsOutcome::kNotConnected);
    gateway->SetPlugged(true);
    EXPECT_EQ(Poll().outcome, DiagnosticsOutcome::kValues);
}

// The gateway never answers, so the stop from another thread after 20 ms must end the wait with
// kStopped instead of letting it run to the answer time-out.
TEST_F(DiagnosticsFixture, StopEndsAPollAtOnce) {
    GatewaySimulatorOptions options = Options();
    options.faults = {{SimFaultKind::kNoAnswer, 8, 0, 0}};
    Reconnect(options);
    LinkOperation operation(link);
    std::thread stopper([this] {
        std::this_thread::sleep_for(20ms);
        link.RequestStop();
    });
    std::ostringstream out, err;
    EXPECT_EQ(PollDiagnostics(link, *enumerator, {&out, &err}).outcome, DiagnosticsOutcome::kStopped);
    stopper.join();
}

}  // namespace
}  // namespace korvan::test
