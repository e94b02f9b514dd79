/*
 * Tests the gateway version query in two parts. The free-standing tests build reports by hand and
 * check how ReadGatewayVersion cuts the name and firmware texts out of the payload. The fixture
 * runs QueryGatewayVersion against a simulator configured with a name and a firmware version. The
 * failure cases reconnect with one injected fault each, then check both the outcome and that no
 * send or receive request stays signalled on the link.
 */
#include "ops/version.h"

#include <gtest/gtest.h>

#include "injecting_gateway.h"
#include "ops_fixture.h"

namespace korvan::test {
namespace {

TEST(GatewayVersionFields, EachTextEndsAtItsFirstZero) {
    // The name is read only up to its zero, so the 'x' after it must not appear in the result.
    Report report = MakeAnswer(kVersionCommand, {'G', 'W', '-', '1', 0, 'x'});
    const char firmware[] = "2.05b";
    // sizeof counts the terminating zero, so the copied firmware text is ended inside the report.
    std::copy_n(firmware, sizeof firmware, report.begin() + kPayloadOffset + kFirmwareVersionOffset);
    const GatewayVersion version = ReadGatewayVersion(report);
    EXPECT_EQ(version.name, "GW-1");
    EXPECT_EQ(version.firmwareVersion, "2.05b");
}

TEST(GatewayVersionFields, TextWithoutZeroStopsAtTheEndOfTheReport) {
    Report report{};
    std::fill(report.begin() + kPayloadOffset + kFirmwareVersionOffset, report.end(), 'v');
    // With the field filled to the report's end and no zero, the text runs from the firmware
    // offset to the last byte.
    EXPECT_EQ(ReadGatewayVersion(report).firmwareVersion.size(), kReportSize - kPayloadOffset - kFirmwareVersionOffset);
}

TEST(GatewayVersionFields, PlaceholderReadsAsDashes) {
    ReportLink link;
    RxReport full{};
    // Filling the receive buffer with 'z' first means any byte the placeholder failed to overwrite
    // or end would show up in the texts read back.
    full.fill('z');
    link.SetRx(full);
    WriteVersionPlaceholder(link);
    const GatewayVersion version = ReadGatewayVersion(link.Rx());
    EXPECT_EQ(version.name, "-----");
    EXPECT_EQ(version.firmwareVersion, "-----");
}

struct VersionFixture : OpsFixture {
    VersionFixture() : OpsFixture(Options()) {}
    static GatewaySimulatorOptions Options() {
        GatewaySimulatorOptions options;
        options.password = "secret";  // the query needs none
        options.name = "Hall gateway";
        options.firmwareVersion = "1.08";
        return options;
    }
    VersionResult Query() {
        LinkOperation operation(link);
        return QueryGatewayVersion(link);
    }
};

TEST_F(VersionFixture, AnswerCarriesNameAndFirmware) {
    const VersionResult result = Query();
    ASSERT_EQ(result.outcome, VersionOutcome::kAnswered);
    EXPECT_EQ(result.version.name, "Hall gateway");
    EXPECT_EQ(result.version.firmwareVersion, "1.08");
    EXPECT_EQ(link.Tx()[kCommandByte], kVersionCommand);
}

TEST_F(VersionFixture, Failures) {
    struct Case {
        const char* name;
        SimFault fault;
        VersionOutcome outcome;
    };
    const Case cases[] = {
        {"not sent", {SimFaultKind::kStallWrite, 6, 0, 0}, VersionOutcome::kNotSent},
        {"no answer", {SimFaultKind::kNoAnswer, 6, 0, 0}, VersionOutcome::kNoAnswer},
        {"other code", {SimFaultKind::kWrongCode, 6, 0, 5}, VersionOutcome::kOtherAnswer},
    };
    // Each case reconnects, so a fault from one case does not carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatewaySimulatorOptions options = Options();
        options.faults = {c.fault};
        Connect(options);
        EXPECT_EQ(Query().outcome, c.outcome);
        // Nothing is left latched for the worker threads.
        EXPECT_FALSE(link.IsSignalled(LinkEvent::kSendRequest));
        EXPECT_FALSE(link.IsSignalled(LinkEvent::kReceiveRequest));
    }
}

}  // namespace
}  // namespace korvan::test
