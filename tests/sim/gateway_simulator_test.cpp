/*
 * Tests the gateway simulator by sending it raw requests through SimClient handles, or through a
 * ReportLink in the link tests, and checking each reply by its response code and its first payload
 * bytes. Small helpers build options with short delays, numbered image patterns, and configuration
 * write packets. The tests cover password checks, the three-phase configuration write, the
 * streamed read, the detector search, SIM replacement, diagnostics, the firmware upload with its
 * checksums, injected faults, unplugging, enumeration for discovery, and a full configuration
 * round trip. Every test builds its own simulator, so fault counters and stored state never carry
 * over from one test to the next.
 */
#include "sim/gateway_simulator.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "link/discovery.h"
#include "model/defaults.h"
#include "sim_client.h"

namespace korvan::test {
namespace {

using std::chrono::milliseconds;

// The password every simulator here is given and the default for WritePacket; requests carrying
// any other text get the wrong-password reply.
constexpr const char* kPassword = "1234";

// The 5 ms delays keep tests that wait for a sign-off, a card read or a search answer short. All
// other options keep their defaults.
GatewaySimulatorOptions Options() {
    GatewaySimulatorOptions options;
    options.password = kPassword;
    options.signOffDelay = milliseconds(5);
    options.cardReadDelay = milliseconds(5);
    options.searchDelay = milliseconds(5);
    return options;
}

// Byte i is i*7+seed, truncated to 8 bits, so different seeds give different images. For seed 7:
// bytes 7, 14, 21, … and byte 36 is 259 & 0xFF = 3.
GatewayImage Pattern(std::uint8_t seed) {
    GatewayImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 7 + seed);
    }
    return image;
}

// Builds a command-2 packet. Payload bytes 0–1 hold k high byte first, followed by the 32 image
// bytes starting at k*32. For k=300 that is 0x01, 0x2C, then bytes 9600..9631. The 384 packets
// cover the image in three phases of 128.
Report WritePacket(const GatewayImage& image, std::size_t k, std::string_view password = kPassword) {
    Report report =
        Request(2, {static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k & 0xFF)}, password);
    std::copy_n(image.begin() + k * 32, 32, report.begin() + kPayloadOffset + 2);
    return report;
}

// The gateway answers a version query at once; a report that comes before its answer was pending.
::testing::AssertionResult NothingPending(SimClient& client) {
    // The version query carries an empty password because it is not protected. If a report is
    // already queued, NextIs(6) fails and names that report's code.
    if (client.Send(6, {}, "") != HidTransfer::kCompleted) {
        return ::testing::AssertionFailure() << "version query not taken";
    }
    return client.NextIs(6);
}

// Fixed check values: ASCII digits, an empty span (0x0001), and 4096-byte runs of 0xFF and 0x00.
// 4096 bytes is the block size the firmware upload checksums.
TEST(GatewayChecksum, CheckValues) {
    const std::string digits = "123456789";
    const std::string abc = "abc";
    const std::vector<std::uint8_t> ones(4096, 0xFF);
    const std::vector<std::uint8_t> zeros(4096, 0x00);
    // Views the string's characters as unsigned bytes in place, without copying them.
    const auto bytes = [](const std::string& s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    EXPECT_EQ(GatewayChecksum(bytes(digits)), 0x3748);
    EXPECT_EQ(GatewayChecksum({}), 0x0001);
    EXPECT_EQ(GatewayChecksum(bytes(abc)), 0x7BE7);
    EXPECT_EQ(GatewayChecksum(ones), 0x76D5);
    EXPECT_EQ(GatewayChecksum(zeros), 0x4DBF);
}

// Unless an image is given, the gateway holds what File > New makes, as a gateway set up afresh
// would, rather than a blank image whose pages show nothing.
TEST(GatewaySimulator, StartsWithANewConfigurationUnlessGivenAnImage) {
    ConfigImage fresh;
    ResetToDefaults(fresh);
    GatewayImage expected{};
    // The configuration data is copied to the front of a zeroed gateway image. This needs the
    // configuration to be no larger than the gateway image.
    std::copy(fresh.Data().begin(), fresh.Data().end(), expected.begin());
    EXPECT_EQ(GatewaySimulator(Options()).Image(), expected);

    // A given image replaces the default exactly.
    GatewaySimulatorOptions seeded = Options();
    seeded.image = Pattern(7);
    EXPECT_EQ(GatewaySimulator(seeded).Image(), Pattern(7));
}

TEST(GatewaySimulator, EveryProtectedRequestWithAWrongPasswordGetsTheWrongPasswordReply) {
    GatewaySimulator gateway(Options());
    const GatewayImage before = gateway.Image();
    SimClient client(gateway);
    // Covers a write packet, a read, a search, SIM replacement, diagnostics, a firmware start, and
    // a password change. Diagnostics is sent with a wrong, a longer and an empty password.
    const Report requests[] = {
        WritePacket(Pattern(1), 0, "4321"),
        Request(3, {}, "4321"),
        Request(4, {1, 5}, "4321"),
        Request(7, {1}, "4321"),
        Request(8, {1}, "4321"),
        Request(9, {1, 1, 32}, "4321"),
        Request(8, {1}, "12345"),
        Request(8, {1}, ""),
        Request(5, {'n', 'e', 'w'}, "4321"),
    };
    for (const Report& request : requests) {
        // The command byte goes into the trace, so a failure names the request that got the wrong
        // reply.
        SCOPED_TRACE(int{request[kCommandByte]});
        ASSERT_EQ(client.Send(request), HidTransfer::kCompleted);
        // Each refusal is code 5 with 0xFF in payload byte 0, whatever command was sent.
        EXPECT_TRUE(client.NextIs(5, {0xFF}));
    }
    // None of the refused requests took effect: the password change and the write packet left
    // password and image as they were.
    EXPECT_EQ(gateway.Password(), kPassword);
    EXPECT_EQ(gateway.Image(), before);
    // Version query and Tavrel assignment are not protected.
    ASSERT_EQ(client.Send(10, {4}, "4321"), HidTransfer::kCompleted);
    // Command 10 was taken with the wrong password. NothingPending shows that no refusal was
    // queued for it.
    EXPECT_TRUE(NothingPending(client));
    EXPECT_EQ(gateway.LastTavrelAction(), 4);
}

// The gateway starts from a different image (seed 0) so that stored and unstored parts can be told
// apart.
TEST(GatewaySimulator, ThreePhaseWriteStoresEachPhaseAndAcknowledgesItTwice) {
    GatewaySimulatorOptions options = Options();
    options.image = Pattern(0);
    GatewaySimulator gateway(options);
    SimClient client(gateway);
    const GatewayImage image = Pattern(100);

    // Packet 0 gets one answer with payload 0. The last packet of each 128-packet phase gets two
    // acknowledgements, 2*phase+1 and 2*phase+2: phase 0 gives 1, 2; phase 1 gives 3, 4; phase 2
    // gives 5, 6.
    for (std::size_t k = 0; k < 384; ++k) {
        ASSERT_EQ(client.Send(WritePacket(image, k)), HidTransfer::kCompleted);
        if (k == 0) {
            EXPECT_TRUE(client.NextIs(2, {0}));  // the answer to packet 0
        }
        // k%128 == 127 marks the last packet of a phase, i.e. k = 127, 255 and 383.
        if (k % 128 == 127) {
            const auto phase = static_cast<std::uint8_t>(k / 128);
            EXPECT_TRUE(client.NextIs(2, {static_cast<std::uint8_t>(2 * phase + 1)}));
            EXPECT_TRUE(client.NextIs(2, {static_cast<std::uint8_t>(2 * phase + 2)}));
        }
        if (k == 127) {
            // Only the finished phase is stored so far.
            const GatewayImage stored = gateway.Image();
            const GatewayImage old = Pattern(0);
            // The first 4096 bytes already hold the new image, and the rest still holds
            // Pattern(0).
            EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + 4096, image.begin()));
            EXPECT_TRUE(std::equal(stored.begin() + 4096, stored.end(), old.begin() + 4096));
        }
    }
    // No report came beyond the seven checked: one answer plus two per phase.
    EXPECT_TRUE(NothingPending(client));
    EXPECT_EQ(gateway.Image(), image);
}

TEST(GatewaySimulator, WritePacketsOutOfSequenceAbandonTheTransfer) {
    GatewaySimulator gateway(Options());
    const GatewayImage before = gateway.Image();
    SimClient client(gateway);
    const GatewayImage image = Pattern(9);
    // Packet 2 is left out. Packet 0 is still answered, but from packet 3 on the transfer is
    // dropped.
    for (std::size_t k : {0, 1, 3}) {
        ASSERT_EQ(client.Send(WritePacket(image, k)), HidTransfer::kCompleted);
    }
    EXPECT_TRUE(client.NextIs(2, {0}));
    // The rest of phase 0 brings no acknowledgements, and nothing is stored.
    for (std::size_t k = 4; k < 128; ++k) {
        ASSERT_EQ(client.Send(WritePacket(image, k)), HidTransfer::kCompleted);
    }
    EXPECT_TRUE(NothingPending(client));
    EXPECT_EQ(gateway.Image(), before);
}

// Command 3 makes the gateway send all 384 reports without being asked again. Each report carries
// its index in payload bytes 0–1, high byte first, and 32 image bytes after that.
TEST(GatewaySimulator, ReadStreamsTheImageInIndexOrder) {
    GatewaySimulatorOptions options = Options();
    options.image = Pattern(42);
    GatewaySimulator gateway(options);
    SimClient client(gateway);

    ASSERT_EQ(client.Send(3, {}, kPassword), HidTransfer::kCompleted);
    for (std::size_t k = 0; k < 384; ++k) {
        const std::optional<Report> report = client.Next();
        ASSERT_TRUE(report);
        ASSERT_EQ(ResponseCodeOf(*report), 3);
        // Index = byte0*256 + byte1; for example 1, 127 gives 383.
        ASSERT_EQ(PayloadOf(*report, 0) * 256 + PayloadOf(*report, 1), static_cast<int>(k));
        EXPECT_TRUE(std::equal(report->begin() + kPayloadOffset + 2, report->begin() + kPayloadOffset + 34,
                               options.image->begin() + k * 32));
    }
    EXPECT_TRUE(NothingPending(client));
}

// With latency set, all 384 reports still arrive, in order and with none lost.
TEST(GatewaySimulator, ReadStreamWithLatencyArrivesComplete) {
    GatewaySimulatorOptions options = Options();
    options.latency = std::chrono::microseconds(200);
    GatewaySimulator gateway(options);
    SimClient client(gateway);
    ASSERT_EQ(client.Send(3, {}, kPassword), HidTransfer::kCompleted);
    for (int k = 0; k < 384; ++k) {
        const std::optional<Report> report = client.Next();
        ASSERT_TRUE(report);
        ASSERT_EQ(PayloadOf(*report, 0) * 256 + PayloadOf(*report, 1), k);
    }
}

TEST(GatewaySimulator, RepeatedReadPacketsGoBackInTheStream) {
    GatewaySimulatorOptions options = Options();
    // The expected order below is 0, 1, 2, 1, 2, 3, 4: after packet 2, packets 1 and 2 are sent
    // again. That makes two extra reports, hence 386 reads, and the stream still ends at 383.
    options.faults.push_back({SimFaultKind::kRepeatPackets, 3, 2, 1});
    GatewaySimulator gateway(options);
    SimClient client(gateway);
    ASSERT_EQ(client.Send(3, {}, kPassword), HidTransfer::kCompleted);
    std::vector<int> indices;
    for (int i = 0; i < 386; ++i) {
        const std::optional<Report> report = client.Next();
        ASSERT_TRUE(report);
        indices.push_back(PayloadOf(*report, 0) * 256 + PayloadOf(*report, 1));
    }
    EXPECT_EQ(std::vector<int>(indices.begin(), indices.begin() + 7),
              (std::vector<int>{0, 1, 2, 1, 2, 3, 4}));
    EXPECT_EQ(indices.back(), 383);
    EXPECT_TRUE(NothingPending(client));
}

TEST(GatewaySimulator, DetectorSearchAnswersWithTheAddressAndStopCancelsIt) {
    GatewaySimulatorOptions options = Options();
    // The search answer is code 4, payload 0, the address bytes 0x12 0x34 0x56 high first, and
    // then 1.
    options.searchAddress = 0x123456;
    options.searchSuffix = true;
    // The sign-off (40 ms) comes later than a search answer would (5 ms), so an answer from the
    // stopped search would arrive first and fail the check below.
    options.signOffDelay = milliseconds(40);
    GatewaySimulator gateway(options);
    SimClient client(gateway);

    ASSERT_EQ(client.Send(4, {1, 5}, kPassword), HidTransfer::kCompleted);
    EXPECT_TRUE(client.NextIs(4, {0, 0x12, 0x34, 0x56, 1}));

    // A stopped search never answers: the sign-off due after it comes first.
    ASSERT_EQ(client.Send(4, {1, 2}, kPassword), HidTransfer::kCompleted);
    ASSERT_EQ(client.Send(4, {2}, kPassword), HidTransfer::kCompleted);
    ASSERT_EQ(client.Send(7, {1}, kPassword), HidTransfer::kCompleted);
    EXPECT_TRUE(client.NextIs(5, {0xFE}));
    EXPECT_TRUE(client.NextIs(7, {1}));
}

// A password change carries the new password NUL-terminated and needs the current password in the
// request's password field.
TEST(GatewaySimulator, PasswordChangeNeedsTheOldPassword) {
    GatewaySimulator gateway(Options());
    SimClient client(gateway);
    ASSERT_EQ(client.Send(5, {'n', 'e', 'w', 0}, "wrong"), HidTransfer::kCompleted);
    EXPECT_TRUE(client.NextIs(5, {0xFF}));
    EXPECT_EQ(gateway.Password(), kPassword);

    ASSERT_EQ(client.Send(5, {'n', 'e', 'w', 0}, kPassword), HidTransfer::kCompleted);
    // Success is code 5 with 0xFE. The diagnostics request that follows is answered only with the
    // new password.
    EXPECT_TRUE(client.NextIs(5, {0xFE}));
    EXPECT_EQ(gateway.Password(), "new");
    ASSERT_EQ(client.Send(8, {1}, "new"), HidTransfer::kCompleted);
    EXPECT_TRUE(client.NextIs(8));
}

// The version text is the high byte, a dot, then the low byte in two decimal digits. 264 = 0x108
// gives "1.08", 263 gives "1.07", and 0x0210 gives "2.16". A non-empty firmware string is used as
// it stands.
TEST(GatewaySimulator, VersionAnswerCarriesNameAndFirmwareVersion) {
    struct Case {
        std::uint16_t version;
        std::string firmware;
        const char* expected;
    };
    const Case cases[] = {
        {264, "", "1.08"}, {263, "", "1.07"}, {0x0210, "", "2.16"}, {264, "9.99 beta", "9.99 beta"}};
    for (const Case& c : cases) {
        GatewaySimulatorOptions options = Options();
        options.versionNumber = c.version;
        options.firmwareVersion = c.firmware;
        GatewaySimulator gateway(options);
        SimClient client(gateway);
        ASSERT_EQ(client.Send(6, {}, ""), HidTransfer::kCompleted);
        const std::optional<Report> report = client.Next();
        ASSERT_TRUE(report);
        EXPECT_EQ(ResponseCodeOf(*report), 6);
        // The name starts at payload byte 0 and the version at byte 24. Both are read as
        // NUL-terminated strings.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(report->data() + kPayloadOffset)),
                  "KORVAN-X5 SIMULATOR");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(report->data() + kPayloadOffset + 24)),
                  c.expected);
    }
}

// Command 7 with {1} signs off: the gateway sends 5/0xFE by itself and then 7/1. {2} is acted on
// only after a sign-off and then gives 7/2. Before one it is dropped.
TEST(GatewaySimulator, SimReplacementReportsSignOffAndCardReadUnasked) {
    GatewaySimulator gateway(Options());
    SimClient client(gateway);
    ASSERT_EQ(client.Send(7, {2}, kPassword), HidTransfer::kCompleted);  // not signed off: ignored
    ASSERT_EQ(client.Send(7, {1}, kPassword), HidTransfer::kCompleted);
    EXPECT_TRUE(client.NextIs(5, {0xFE}));
    EXPECT_TRUE(client.NextIs(7, {1}));
    ASSERT_EQ(client.Send(7, {2}, kPassword), HidTransfer::kCompleted);
    EXPECT_TRUE(client.NextIs(7, {2}));
}

TEST(GatewaySimulator, DiagnosticsAnswerCarriesTheValues) {
    GatewaySimulatorOptions options = Options();
    // The three numbers and the NUL-terminated text come back in the same order as payload bytes
    // 0–7.
    options.diagnostics = SimDiagnostics{0x81, 0, 31, "1234"};
    GatewaySimulator gateway(options);
    SimClient client(gateway);
    ASSERT_EQ(client.Send(8, {1}, kPassword), HidTransfer::kCompleted);
    EXPECT_TRUE(client.NextIs(8, {0x81, 0, 31, '1', '2', '3', '4', 0}));
}

// Sends a firmware image as the upgrade does and collects the gateway's answers.
struct Upload {
    // The image bytes are i*13+5, padded with 0xFF up to a whole number of 4096-byte blocks.
    // Of(4097) gives 8192 bytes.
    std::vector<std::uint8_t> buffer;  // padded to whole blocks
    // Copied into the start request after its three payload bytes.
    std::array<std::uint8_t, 34> header{};
    // Sent in the start request. The data packets always carry 32 bytes, and 16 is refused.
    std::uint8_t packetSize = 32;
    int corruptBlockChecksum = -1;  // block whose checksum is sent wrong
    bool corruptImageChecksum = false;
    int skipPacket = -1;  // packet of block 0 that is left out
    // SIZE_MAX sends every block. A smaller count sends the final request early.
    std::size_t blocksSent = SIZE_MAX;

    // Blocks are counted by rounding up: 100 bytes gives 1 block and 4097 bytes gives 2. The
    // header bytes run from 0xC0 to 0xE1.
    static Upload Of(std::size_t imageBytes) {
        Upload upload;
        const std::size_t blocks = (imageBytes + 4095) / 4096;
        upload.buffer.assign(blocks * 4096, 0xFF);
        for (std::size_t i = 0; i < imageBytes; ++i) {
            upload.buffer[i] = static_cast<std::uint8_t>(i * 13 + 5);
        }
        for (std::size_t i = 0; i < upload.header.size(); ++i) {
            upload.header[i] = static_cast<std::uint8_t>(0xC0 + i);
        }
        return upload;
    }

    // Returns false when the gateway refused; `answers` holds every answer read.
    bool Run(SimClient& client, std::vector<Report>& answers) const {
        // Start request, then one answer. For each block, 128 data packets, then two answers. Then
        // the final request and one answer. Run stops at the first refusal or missing answer.
        const std::size_t blocks = buffer.size() / 4096;
        Report start = Request(9, {1, static_cast<std::uint8_t>(blocks), packetSize}, kPassword);
        std::copy(header.begin(), header.end(), start.begin() + kPayloadOffset + 3);
        client.Send(start);
        if (!Answer(client, answers)) {
            return false;
        }
        for (std::size_t block = 0; block < std::min(blocks, blocksSent); ++block) {
            // The block's checksum is sent in every one of its 128 packets, high byte first.
            std::uint16_t checksum = GatewayChecksum(std::span(buffer.data() + block * 4096, 4096));
            if (static_cast<int>(block) == corruptBlockChecksum) {
                // Flipping the low bit makes the sent checksum wrong for that block only.
                checksum ^= 1;
            }
            for (std::size_t packet = 0; packet < 128; ++packet) {
                // Only block 0 can have a packet left out. The packet index stays unchanged, so
                // the next one shows a gap.
                if (block == 0 && static_cast<int>(packet) == skipPacket) {
                    continue;
                }
                Report data =
                    Request(9,
                            {2, static_cast<std::uint8_t>(block), static_cast<std::uint8_t>(packet),
                             static_cast<std::uint8_t>(checksum >> 8), static_cast<std::uint8_t>(checksum)},
                            kPassword);
                std::copy_n(buffer.begin() + block * 4096 + packet * 32, 32,
                            data.begin() + kPayloadOffset + 5);
                client.Send(data);
            }
            if (!Answer(client, answers) || !Answer(client, answers)) {
                return false;
            }
        }
        // The final checksum covers the whole padded buffer, padding included.
        std::uint16_t total = GatewayChecksum(buffer);
        if (corruptImageChecksum) {
            total ^= 0x8000;
        }
        client.Send(9, {3, static_cast<std::uint8_t>(total >> 8), static_cast<std::uint8_t>(total)},
                    kPassword);
        return Answer(client, answers);
    }

    // Records every report read, the refusal included, so callers can inspect its error byte.
    // Returns false on a missing report or on 0xFF in payload byte 0.
    static bool Answer(SimClient& client, std::vector<Report>& answers) {
        const std::optional<Report> report = client.Next();
        if (!report) {
            return false;
        }
        answers.push_back(*report);
        return PayloadOf(*report, 0) != 0xFF;
    }
};

TEST(GatewaySimulator, FirmwareUploadWithRightChecksumsIsAccepted) {
    GatewaySimulator gateway(Options());
    SimClient client(gateway);
    // The expected answers are 0xFE for the start; {0xFE,0} and {0xFD,1} for block 0; {0xFE,1} and
    // {0xFD,2} for block 1; and 0xFE for the final request.
    const Upload upload = Upload::Of(4097);  // two blocks, the second padded with 0xFF
    std::vector<Report> answers;
    ASSERT_TRUE(upload.Run(client, answers));
    const std::vector<std::vector<std::uint8_t>> expected = {{0xFE},    {0xFE, 0}, {0xFD, 1},
                                                             {0xFE, 1}, {0xFD, 2}, {0xFE}};
    ASSERT_EQ(answers.size(), expected.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(ResponseCodeOf(answers[i]), 9);
        for (std::size_t k = 0; k < expected[i].size(); ++k) {
            EXPECT_EQ(PayloadOf(answers[i], k), expected[i][k]) << "answer " << i;
        }
    }
    // The stored firmware is the padded buffer, and the header is kept separately.
    EXPECT_EQ(gateway.Firmware(), upload.buffer);
    EXPECT_EQ(gateway.FirmwareHeader(), upload.header);
}

TEST(GatewaySimulator, FirmwareUploadRefusals) {
    struct Case {
        const char* name;
        Upload upload;
        std::uint8_t error;
    };
    // Each case breaks one rule. The refusal is code 9, 0xFF, then the case's error byte, and no
    // firmware is stored.
    Upload badSize = Upload::Of(4096);
    badSize.packetSize = 16;
    // Block 1 is the one made wrong, so block 0 passes and the refusal comes mid-upload.
    Upload badBlock = Upload::Of(8192);
    badBlock.corruptBlockChecksum = 1;
    Upload badImage = Upload::Of(100);
    badImage.corruptImageChecksum = true;
    Upload gap = Upload::Of(4096);
    gap.skipPacket = 5;
    // The final request comes after one of two blocks.
    Upload early = Upload::Of(8192);
    early.blocksSent = 1;
    const Case cases[] = {{"packet size", badSize, kFirmwareBadPacketSize},
                          {"block checksum", badBlock, kFirmwareBlockChecksum},
                          {"image checksum", badImage, kFirmwareImageChecksum},
                          {"packet missing", gap, kFirmwareOutOfOrder},
                          {"final too early", early, kFirmwareIncomplete}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatewaySimulator gateway(Options());
        SimClient client(gateway);
        std::vector<Report> answers;
        EXPECT_FALSE(c.upload.Run(client, answers));
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(ResponseCodeOf(answers.back()), 9);
        EXPECT_EQ(PayloadOf(answers.back(), 0), 0xFF);
        EXPECT_EQ(PayloadOf(answers.back(), 1), c.error);
        EXPECT_TRUE(gateway.Firmware().empty());
    }
}

TEST(GatewaySimulator, FinalRequestWithoutStartIsRefused) {
    GatewaySimulator gateway(Options());
    SimClient client(gateway);
    // A data packet without a start gets no answer, and the final request is refused with
    // kFirmwareNotStarted.
    ASSERT_EQ(client.Send(9, {2, 0, 0, 0, 0}, kPassword), HidTransfer::kCompleted);  // ignored
    ASSERT_EQ(client.Send(9, {3, 0, 1}, kPassword), HidTransfer::kCompleted);
    EXPECT_TRUE(client.NextIs(9, {0xFF, kFirmwareNotStarted}));
}

TEST(GatewaySimulator, AnswerFaultsStrikeOnceAtTheirPoint) {
    struct Case {
        const char* name;
        SimFault fault;
        Report request;
        // int32, because a chosen code can exceed a byte: 0x0102 is 258.
        std::int32_t code;  // of the answer, or -1 for none
        std::uint8_t payload0;
    };
    // A wrong-code fault with value 0 answers 99, and value 0x0102 answers 258. Payload byte 0 is
    // still 'K' from the name. A refusal on a command other than 9 takes the wrong-password form
    // 5/0xFF.
    const Case cases[] = {
        {"no answer", {SimFaultKind::kNoAnswer, 8, 0, 0}, Request(8, {1}, kPassword), -1, 0},
        {"wrong code", {SimFaultKind::kWrongCode, 6, 0, 0}, Request(6, {}, ""), 99, 'K'},
        {"chosen code", {SimFaultKind::kWrongCode, 6, 0, 0x0102}, Request(6, {}, ""), 258, 'K'},
        {"refusal number", {SimFaultKind::kRefusal, 9, 0, 7}, Request(9, {1, 1, 32}, kPassword), 9, 0xFF},
        {"refusal of another command",
         {SimFaultKind::kRefusal, 8, 0, 0},
         Request(8, {1}, kPassword),
         5,
         0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatewaySimulatorOptions options = Options();
        options.faults.push_back(c.fault);
        GatewaySimulator gateway(options);
        SimClient client(gateway);
        ASSERT_EQ(client.Send(c.request), HidTransfer::kCompleted);
        if (c.code < 0) {
            EXPECT_TRUE(NothingPending(client));
        } else {
            const std::optional<Report> report = client.Next();
            ASSERT_TRUE(report);
            EXPECT_EQ(ResponseCodeOf(*report), c.code);
            EXPECT_EQ(PayloadOf(*report, 0), c.payload0);
            // Only a firmware refusal carries the fault's value (7) as its error byte.
            if (c.fault.kind == SimFaultKind::kRefusal && c.fault.command == 9) {
                EXPECT_EQ(PayloadOf(*report, 1), 7);
            }
        }
        // Spent: the same request is now answered normally.
        ASSERT_EQ(client.Send(c.request), HidTransfer::kCompleted);
        const std::optional<Report> again = client.Next();
        ASSERT_TRUE(again);
        // The second reply has the request's own command as its code, so the fault is spent.
        EXPECT_EQ(ResponseCodeOf(*again), c.request[kCommandByte]);
    }
}

TEST(GatewaySimulator, SingleReportCommandsCountFromTheStart) {
    GatewaySimulatorOptions options = Options();
    // The fault strikes on the third command-8 request, poll 2. Polls 0, 1 and 3 are answered.
    options.faults.push_back({SimFaultKind::kNoAnswer, 8, 2, 0});
    GatewaySimulator gateway(options);
    SimClient client(gateway);
    for (int poll = 0; poll < 4; ++poll) {
        SCOPED_TRACE(poll);
        ASSERT_EQ(client.Send(8, {1}, kPassword), HidTransfer::kCompleted);
        if (poll == 2) {
            EXPECT_TRUE(NothingPending(client));
        } else {
            EXPECT_TRUE(client.NextIs(8));
        }
    }
}

TEST(GatewaySimulator, LateAnswerHoldsBackTheAnswersAfterIt) {
    GatewaySimulatorOptions options = Options();
    // The reply to command 8 is held for 50 ms, and the version query sent after it is queued
    // behind.
    options.faults.push_back({SimFaultKind::kLateAnswer, 8, 0, 50});
    GatewaySimulator gateway(options);
    SimClient client(gateway);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(client.Send(8, {1}, kPassword), HidTransfer::kCompleted);
    ASSERT_EQ(client.Send(6, {}, ""), HidTransfer::kCompleted);
    EXPECT_TRUE(client.NextIs(8));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(50));
    EXPECT_TRUE(client.NextIs(6));
}

// The write itself fails and the gateway counts no request. The fault is then spent, and the same
// write completes.
TEST(GatewaySimulator, RefusedTransferIsNotTakenByTheGateway) {
    GatewaySimulatorOptions options = Options();
    options.faults.push_back({SimFaultKind::kRefuseTransfer, 8, 0, 0});
    GatewaySimulator gateway(options);
    SimClient client(gateway);
    EXPECT_EQ(client.Send(8, {1}, kPassword), HidTransfer::kFailed);
    EXPECT_EQ(gateway.RequestsReceived(), 0u);
    EXPECT_EQ(client.Send(8, {1}, kPassword), HidTransfer::kCompleted);
    EXPECT_TRUE(client.NextIs(8));
}

TEST(GatewaySimulator, StalledWriteEndsWhenTheHandleIsClosed) {
    GatewaySimulatorOptions options = Options();
    options.faults.push_back({SimFaultKind::kStallWrite, 6, 0, 0});
    auto gateway = std::make_shared<GatewaySimulator>(options);
    // Short timeouts keep the wait for the stalled send brief.
    ReportLink link(nullptr, LinkTimeouts{milliseconds(30), milliseconds(60)});
    link.SetDevice(gateway->Open().device);
    link.Start();
    link.Tx()[kCommandByte] = 6;
    link.StartRequest();
    // The send to command 6 stalls, so WaitSent gives up.
    EXPECT_FALSE(link.WaitSent());
    link.CancelSend();
    link.CloseDevice();  // ends the stalled write
    EXPECT_EQ(gateway->RequestsReceived(), 0u);

    // A new handle on the same gateway completes a version query; the stall is spent.
    link.SetDevice(gateway->Open().device);
    link.StartRequest();
    EXPECT_TRUE(link.WaitSent(kGuard));
    link.RequestReply();
    EXPECT_TRUE(link.WaitReply(kGuard));
    EXPECT_EQ(link.ResponseCode(), 6);
}

TEST(GatewaySimulator, UnplugFailsOpenHandlesAndHidesTheGatewayUntilPluggedIn) {
    GatewaySimulatorOptions options = Options();
    options.faults.push_back({SimFaultKind::kUnplug, 8, 0, 0});
    auto gateway = std::make_shared<GatewaySimulator>(options);
    // The enumerator shares ownership of the gateway with the test, so both see the unplug.
    std::unique_ptr<HidEnumerator> enumerator = GatewaySimulator::MakeEnumerator(gateway);
    SimClient client(*gateway);
    SimClient other(*gateway);

    // A read is started on a second handle so that the unplug also ends a read that is waiting.
    auto pendingRead = std::async(std::launch::async, [&other] { return other.Next(); });
    EXPECT_EQ(client.Send(8, {1}, kPassword), HidTransfer::kGone);
    EXPECT_FALSE(pendingRead.get()) << "a read pending at the unplugging fails";
    EXPECT_FALSE(gateway->Plugged());
    EXPECT_TRUE(enumerator->Enumerate()->empty());
    EXPECT_EQ(enumerator->Open(kSimulatorPath).error, HidOpenError::kNotFound);

    // Plugging back in makes the gateway listed again, but only a handle opened now can be used.
    gateway->SetPlugged(true);
    ASSERT_EQ(enumerator->Enumerate()->size(), 1u);
    EXPECT_EQ(client.Send(6, {}, ""), HidTransfer::kGone) << "old handles stay dead";
    HidOpenResult reopened = enumerator->Open(kSimulatorPath);
    ASSERT_TRUE(reopened.device);
    EXPECT_EQ(reopened.device->Write(Request(8, {1}, kPassword)), HidTransfer::kCompleted);
}

TEST(GatewaySimulator, UnplugWithAReplugTimeComesBackByItself) {
    GatewaySimulatorOptions options = Options();
    // A value of 20 makes the gateway plug itself back in. The loop polls until then, or until
    // kGuard runs out.
    options.faults.push_back({SimFaultKind::kUnplug, 6, 0, 20});
    GatewaySimulator gateway(options);
    SimClient client(gateway);
    EXPECT_EQ(client.Send(6, {}, ""), HidTransfer::kGone);
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    while (!gateway.Plugged() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(gateway.Plugged());
}

TEST(GatewaySimulator, EnumeratorListsTheGatewayForDiscovery) {
    struct Case {
        const char* name;
        std::uint16_t version;
        bool productReadable;
        bool plugged;
        bool found;
    };
    // Discovery finds version 264 and version 1, but not 255, nor a device whose product string
    // can't be read, nor an unplugged one. The version output is 0 when nothing is found.
    const Case cases[] = {{"default", 264, true, true, true},
                          {"firmware-upgrade version", 1, true, true, true},
                          {"version 255", 255, true, true, false},
                          {"product string unreadable", 264, false, true, false},
                          {"unplugged", 264, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built here rather than from Options(), so the other settings are the simulator's
        // defaults.
        GatewaySimulatorOptions options;
        options.versionNumber = c.version;
        if (!c.productReadable) {
            options.productString.reset();
        }
        options.plugged = c.plugged;
        std::unique_ptr<HidEnumerator> enumerator =
            GatewaySimulator::MakeEnumerator(std::make_shared<GatewaySimulator>(options));
        std::ostringstream out;
        std::ostringstream err;
        std::uint16_t version = 0;
        const FoundGateway found = FindGateway(*enumerator, kGatewayVendorId, kGatewayProductId,
                                               kGatewayLabel, version, DiscoveryStreams{&out, &err});
        EXPECT_EQ(static_cast<bool>(found), c.found);
        EXPECT_EQ(version, c.found ? c.version : 0);
    }
}

// The configuration write and read as the tool drives them through the link.
TEST(GatewaySimulator, ConfigurationRoundTripThroughTheLink) {
    GatewaySimulatorOptions options = Options();
    options.latency = std::chrono::microseconds(100);
    std::unique_ptr<HidEnumerator> enumerator =
        GatewaySimulator::MakeEnumerator(std::make_shared<GatewaySimulator>(options));
    ReportLink link;
    link.Start();
    std::ostringstream out;
    ASSERT_TRUE(ReopenGateway(link, *enumerator, DiscoveryStreams{&out, &out}).found);
    EXPECT_EQ(link.DeviceVersion(), 264);
    // Four password characters go into the request's password field, which is kept across every
    // request below.
    std::copy_n(kPassword, 4, link.Tx().begin() + kPasswordFieldOffset);

    const GatewayImage image = Pattern(77);
    Report& tx = link.Tx();
    tx[1] = 0;
    tx[kCommandByte] = 2;
    link.FlushInput();
    for (std::size_t k = 0; k < 384; ++k) {
        tx[kPayloadOffset] = static_cast<std::uint8_t>(k >> 8);
        tx[kPayloadOffset + 1] = static_cast<std::uint8_t>(k & 0xFF);
        std::copy_n(image.begin() + k * 32, 32, tx.begin() + kPayloadOffset + 2);
        link.StartRequest();
        // WaitSent must succeed for each packet; the streamed index in the message points at a
        // stalled one.
        ASSERT_TRUE(link.WaitSent()) << k;
        if (k < 128) {
            link.RequestReply();
        }
        if (k == 0) {
            ASSERT_TRUE(link.WaitReply());
            // Packet 0 must not get the wrong-password reply 5/0xFF.
            ASSERT_FALSE(link.ResponseCode() == 5 && link.Rx()[kPayloadOffset] == 0xFF);
        }
        if (k % 128 == 127) {
            for (int ack = 0; ack < 2; ++ack) {
                link.RequestReply();
                // The last acknowledgement of the write uses the lastWriteAcknowledgement timeout;
                // every other wait uses the exchange timeout.
                ASSERT_TRUE(link.WaitReply(k == 383 && ack == 1 ? link.Timeouts().lastWriteAcknowledgement
                                                                : link.Timeouts().exchange));
                EXPECT_EQ(link.ResponseCode(), 2);
                // The acknowledgements are 2*phase+1 and 2*phase+2, e.g. 5 and 6 after packet 383.
                EXPECT_EQ(link.Rx()[kPayloadOffset], 2 * (k / 128) + 1 + ack);
            }
        }
    }

    // The link is reopened and its input flushed before the read, so no write acknowledgement is
    // left to be mistaken for a read report.
    ASSERT_TRUE(ReopenGateway(link, *enumerator, DiscoveryStreams{&out, &out}).found);
    link.FlushInput();
    tx[kCommandByte] = 3;
    link.StartRequest();
    ASSERT_TRUE(link.WaitSent());
    GatewayImage read{};
    for (std::size_t expected = 0; expected < 384; ++expected) {
        // Each of the 384 read reports is fetched with its own RequestReply and must arrive in
        // index order.
        link.RequestReply();
        ASSERT_TRUE(link.WaitReply());
        ASSERT_EQ(link.ResponseCode(), 3);
        const Report rx = link.Rx();
        ASSERT_EQ(rx[kPayloadOffset] * 256 + rx[kPayloadOffset + 1], static_cast<int>(expected));
        std::copy_n(rx.begin() + kPayloadOffset + 2, 32, read.begin() + expected * 32);
    }
    EXPECT_EQ(read, image);
}

}  // namespace
}  // namespace korvan::test
