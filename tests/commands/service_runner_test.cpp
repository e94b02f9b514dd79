// The runner's side that the command line does not show: what a search leaves in the image for the
// window's RF inputs page, the password gate across commands, and the order of the SIM stages.

#include "commands/service_runner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/operations.h"
#include "model/records.h"
#include "runner_fixture.h"

namespace korvan::test {
namespace {

using namespace std::chrono_literals;

TEST_F(RunnerFixture, ASearchLeavesRfInputKAsTheRfInputsPageExpects) {
    constexpr int k = 4;
    ConfigImage start;
    RfInput(start, k).sensorType().Set(kSensorNt32);
    ConfigImage found = start;
    RfInput(found, k).rfAddress().Set(0xA1B2C3);
    RfInput(found, k).addressSuffix().Set(1);
    ConfigImage forgotten = start;  // started and ended without a sensor
    ForgetSearchedDetector(forgotten, k);
    ConfigImage notUsed = start;  // could not begin
    RfInput(notUsed, k).sensorType().Set(kSensorNotUsed);
    ConfigImage tqm;
    RfInput(tqm, k).sensorType().Set(kSensorTqmIn);

    const struct {
        const char* name;
        ConfigImage image;
        bool plugged;
        bool password;
        bool cancel;
        DetectorSearchOutcome outcome;
        ConfigImage after;
        std::uint64_t requests;
    } cases[] = {
        {"found", start, true, true, false, DetectorSearchOutcome::kFound, found, 1},
        {"cancelled", start, true, true, true, DetectorSearchOutcome::kCancelled, forgotten, 2},
        {"no gateway", start, false, true, false, DetectorSearchOutcome::kNotConnected, notUsed, 0},
        {"no password", start, true, false, false, DetectorSearchOutcome::kNoPassword, notUsed, 0},
        {"no radio sensor", tqm, true, true, false, DetectorSearchOutcome::kNotSearchable, tqm, 0},
    };
    for (const auto& c : cases) {
        GatewaySimulatorOptions options = Options();
        options.plugged = c.plugged;
        if (c.cancel) {
            options.searchDelay = 60s;
        }
        Connect(options);
        link.SetSessionAuthorized(false);
        ScriptedCaller caller;
        caller.cancel = c.cancel;
        if (!c.password) {
            caller.password.reset();
        }
        ConfigImage image = c.image;
        CommandDevice device = Device();
        const DetectorSearchResult result = RunDetectorSearch(device, caller, image, k);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_TRUE(image == c.after) << c.name;
        EXPECT_EQ(gateway->RequestsReceived(), c.requests) << c.name;
    }
}

TEST_F(RunnerFixture, SimStagesFollowTheGatewayAndThePasswordIsAskedOncePerSession) {
    link.SetSessionAuthorized(false);
    ScriptedCaller caller;
    CommandDevice device = Device();
    ASSERT_EQ(RunSimCardReplacement(device, caller), SimReplacementOutcome::kCardRead);
    EXPECT_EQ(caller.stages,
              (std::vector<CommandStage>{CommandStage::kSimSigningOff, CommandStage::kSimChangeCard,
                                         CommandStage::kSimReadingCard, CommandStage::kSimCardRead}));
    EXPECT_EQ(caller.confirmed, std::vector<CommandStage>{CommandStage::kSimChangeCard});
    EXPECT_EQ(caller.passwordAsks, 1);

    // The same session: no second question; declining the swap sends nothing more.
    caller.confirm = false;
    const std::uint64_t before = gateway->RequestsReceived();
    EXPECT_EQ(RunSimCardReplacement(device, caller), SimReplacementOutcome::kCancelled);
    EXPECT_EQ(caller.passwordAsks, 1);
    EXPECT_EQ(gateway->RequestsReceived(), before + 1);  // the sign-off only

    // A refused password ends the session: the next command asks again.
    caller.password = u"wrong";
    link.SetSessionAuthorized(false);
    EXPECT_EQ(RunSimCardReplacement(device, caller), SimReplacementOutcome::kWrongPassword);
    EXPECT_FALSE(link.SessionAuthorized());
    caller.password = u"pw";
    caller.confirm = true;
    EXPECT_EQ(RunSimCardReplacement(device, caller), SimReplacementOutcome::kCardRead);
    EXPECT_EQ(caller.passwordAsks, 3);
}

}  // namespace
}  // namespace korvan::test
