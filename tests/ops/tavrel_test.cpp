/*
 * Tests sending a tavrel assignment through a simulated gateway. Each test holds a LinkOperation
 * on the fixture's link for the duration of the call. It then compares the outcome with the action
 * the simulator recorded and with the command byte left in the link's transmit buffer.
 */
#include "ops/tavrel.h"

#include <gtest/gtest.h>

#include "ops_fixture.h"

namespace korvan::test {
namespace {

struct TavrelFixture : OpsFixture {
    static GatewaySimulatorOptions Options() {
        GatewaySimulatorOptions options;
        options.password = "pw";  // the assignment carries none that is checked
        return options;
    }
    TavrelFixture() : OpsFixture(Options()) {}
};

TEST_F(TavrelFixture, SendsTheActionIndex) {
    LinkOperation operation(link);
    EXPECT_EQ(SendTavrelAssignment(link, 9), TavrelOutcome::kSent);
    // The gateway has taken the request when the write completes.
    EXPECT_EQ(gateway->LastTavrelAction(), 9);
    EXPECT_EQ(link.Tx()[kCommandByte], kTavrelCommand);
}

TEST_F(TavrelFixture, NotSentWithinTheTimeOut) {
    GatewaySimulatorOptions options = Options();
    options.faults = {{SimFaultKind::kStallWrite, 10, 0, 0}};
    // Reconnects with the fault-carrying options before the operation starts, so the send below
    // meets the stalled write.
    Connect(options);
    LinkOperation operation(link);
    EXPECT_EQ(SendTavrelAssignment(link, 0), TavrelOutcome::kNotSent);
    EXPECT_EQ(gateway->LastTavrelAction(), std::nullopt);
    // A send that gave up leaves no send request latched on the link.
    EXPECT_FALSE(link.IsSignalled(LinkEvent::kSendRequest));
}

}  // namespace
}  // namespace korvan::test
