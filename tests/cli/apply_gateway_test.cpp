// korvan-cli apply --gateway against the simulated gateway: the gateway's configuration is read,
// patched and written back with a read-back on one connection, the password asked for once; a dry
// run or a wrong patch sends no write.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "formats/image_json.h"

namespace korvan::cli {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(KORVAN_FIXTURES_DIR) / "apply";

std::string ReadText(const fs::path& path) {
    const auto bytes = test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

ConfigImage ImportFixture(const std::string& name) {
    ConfigImage image;
    const auto error = ImportImageText(ReadText(kFixtures / name), image);
    EXPECT_FALSE(error) << error->Text();
    return image;
}

class ApplyToGateway : public test::CliTest {
  protected:
    void Prepare(CliEnvironment& env) override {
        env.makeSimulator = [this](const GatewaySimulatorOptions& options) {
            GatewaySimulatorOptions o = options;
            o.image = GatewayImage{};
            std::copy(seed.Data().begin(), seed.Data().end(), o.image->begin());
            gateway = std::make_shared<GatewaySimulator>(o);
            return gateway;
        };
        env.askPassword = [this](const std::string& prompt) {
            prompts.push_back(prompt);
            return PromptAnswer{PromptAnswer::Ending::kLine, "site-pw"};
        };
        env.timeouts = LinkTimeouts{std::chrono::milliseconds(250), std::chrono::milliseconds(750)};
    }

    ConfigImage GatewayHolds() const {
        ConfigImage image;
        const GatewayImage held = gateway->Image();
        std::copy(held.begin(), held.end(), image.Data().begin());
        return image;
    }

    ConfigImage seed = ImportFixture("template.json");
    std::shared_ptr<GatewaySimulator> gateway;
    std::vector<std::string> prompts;
};

TEST_F(ApplyToGateway, ReadsPatchesAndWritesBackAskingOnceForThePassword) {
    const std::string patch = (kFixtures / "plzen-shop.patch.json").string();
    ASSERT_EQ(Run({"--simulator=password=site-pw", "apply", patch, "--gateway", "-o", Path("written.gsm")}), kExitOk)
        << err;
    EXPECT_EQ(prompts, std::vector<std::string>{"Password: "});
    EXPECT_NE(out.find("Verified: the gateway holds the 12288 bytes that were sent\n"), std::string::npos) << out;

    // The gateway holds the template with the site's changes, and the copy is what was written.
    ConfigImage expected = seed;
    ASSERT_FALSE(ApplyPatchText(ReadText(fs::path(patch)), expected));
    EXPECT_TRUE(GatewayHolds() == expected);
    EXPECT_EQ(test::ReadBytes(dir / "written.gsm"), test::BytesOf(expected));
    ASSERT_EQ(Run({"diff", (kFixtures / "template.json").string(), Path("written.gsm")}), kExitNegative);
    EXPECT_EQ(out, ReadText(kFixtures / "plzen-shop.changes"));
}

TEST_F(ApplyToGateway, ADryRunOrAWrongPatchWritesNothing) {
    const std::string patch = (kFixtures / "kolin-farm.patch.json").string();
    ASSERT_EQ(Run({"--simulator=password=site-pw", "apply", patch, "--gateway", "--dry-run", "-o", Path("x.gsm")}),
              kExitOk)
        << err;
    EXPECT_EQ(out, ReadText(kFixtures / "kolin-farm.changes"));
    EXPECT_TRUE(GatewayHolds() == seed);
    EXPECT_FALSE(fs::exists(dir / "x.gsm"));

    // A value whose form the gateway's own record decides: RF input 3 takes inputs, not a zone.
    test::WriteText(dir / "bad.json", R"({"format": "korvan-configuration-patch", "formatVersion": 2,
        "rfInputs": {"2": {"targets": "zone 2"}}})");
    EXPECT_EQ(Run({"--simulator=password=site-pw", "apply", Path("bad.json"), "--gateway"}), kExitInput);
    EXPECT_EQ(err.rfind("korvan-cli: " + Path("bad.json") + ": .rfInputs[\"2\"].targets: expected a list of", 0), 0u)
        << err;
    EXPECT_TRUE(GatewayHolds() == seed);

    // The gateway already holds the patch's values: nothing to write.
    prompts.clear();
    test::WriteText(dir / "same.json", R"({"format": "korvan-configuration-patch", "formatVersion": 2,
        "serviceSettings": {"gatewayName": "ALARM CENTRE"}})");
    EXPECT_EQ(Run({"--simulator=password=site-pw", "apply", Path("same.json"), "--gateway"}), kExitOk) << err;
    EXPECT_EQ(out, "The gateway already holds every value of the patch; nothing was written\n");
}

}  // namespace
}  // namespace korvan::cli
