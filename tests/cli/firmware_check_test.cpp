// korvan-cli firmware --check against the simulated gateway: the file is read and described (size,
// blocks, the checksums the upload would send, its SHA-256), and the gateway hears the version
// query and nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "link/protocol.h"
#include "model/sha256.h"
#include "ops/firmware.h"

namespace korvan::cli {
namespace {

namespace fs = std::filesystem;

class FirmwareCheck : public test::CliTest {
  protected:
    void Prepare(CliEnvironment& env) override {
        env.makeSimulator = [this](const GatewaySimulatorOptions& options) {
            gateway = std::make_shared<GatewaySimulator>(options);
            return gateway;
        };
        env.timeouts = LinkTimeouts{std::chrono::milliseconds(250), std::chrono::milliseconds(750)};
    }

    // The command bytes of the reports the tool wrote, as the trace recorded them.
    std::vector<int> RequestsInTrace() const {
        const std::vector<std::uint8_t> bytes = test::ReadBytes(dir / "check.trace");
        std::istringstream trace(std::string(bytes.begin(), bytes.end()));
        std::vector<int> commands;
        for (std::string line; std::getline(trace, line);) {
            if (line.starts_with("> ")) {
                commands.push_back(std::stoi(line.substr(2 + 2 * kCommandByte, 2), nullptr, 16));
            }
        }
        return commands;
    }

    std::shared_ptr<GatewaySimulator> gateway;
};

std::string Hex16(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

TEST_F(FirmwareCheck, DescribesTheFileAndAsksTheGatewayOnlyForItsVersion) {
    // A 34-byte header and 4097 image bytes: two blocks, the second padded with 4095 bytes of 0xFF.
    std::vector<std::uint8_t> file(kFirmwareFileHeaderSize, 0x11);
    file.resize(kFirmwareFileHeaderSize + 4097, 0x00);
    test::WriteBytes(dir / "fw.bin", file);
    std::vector<std::uint8_t> padded(2 * 4096, 0xFF);
    std::fill_n(padded.begin(), 4097, 0x00);
    const std::span<const std::uint8_t> second = std::span<const std::uint8_t>(padded).subspan(4096);

    ASSERT_EQ(Run({"--simulator=firmware=2.07", "--trace", Path("check.trace"), "firmware", Path("fw.bin"), "--check"}),
              kExitOk)
        << err;
    EXPECT_EQ(out, "Firmware file: " + Path("fw.bin") +
                       "\n"
                       "Size: 4131 bytes (a 34-byte header and an image of 4097 bytes)\n"
                       "Blocks: 2 of 4096 bytes (the last padded with 4095 bytes of 0xFF)\n"
                       "Block checksums, sent with each block:\n"
                       "  block 0-1: 0x4DBF " + Hex16(FirmwareChecksum(second)) + "\n"
                       "Image checksum, sent at the end: " + Hex16(FirmwareChecksum(padded)) + "\n"
                       "SHA-256: " + Sha256Hex(file) + "\n"
                       "Name of GSM gateway: KORVAN-X5 SIMULATOR\n"
                       "Firmware version: 2.07\n");
    EXPECT_EQ(RequestsInTrace(), std::vector<int>{kVersionCommand});
    EXPECT_EQ(gateway->RequestsReceived(), 1u);
    EXPECT_TRUE(gateway->Firmware().empty());
}

TEST_F(FirmwareCheck, WithoutAGatewayOrWithABadFile) {
    test::WriteBytes(dir / "fw.bin", std::vector<std::uint8_t>(kFirmwareFileHeaderSize + 10, 0x22));
    ASSERT_EQ(Run({"--simulator=plugged=0", "firmware", Path("fw.bin"), "--check"}), kExitOk) << err;
    EXPECT_TRUE(out.ends_with("SHA-256: " + Sha256Hex(std::vector<std::uint8_t>(kFirmwareFileHeaderSize + 10, 0x22)) +
                              "\nGateway: none attached\n"))
        << out;

    // A file the upgrade would refuse is refused here, before any gateway is opened.
    test::WriteBytes(dir / "short.bin", std::vector<std::uint8_t>(20, 0x22));
    gateway.reset();
    EXPECT_EQ(Run({"--simulator", "firmware", Path("short.bin"), "--check"}), kExitInput);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("shorter than the 34-byte header"), std::string::npos) << err;
    EXPECT_EQ(gateway, nullptr);
}

}  // namespace
}  // namespace korvan::cli
