/*
 * Drives whole configuration reads and writes between a link and a simulated gateway, and checks
 * the outcome code, the image left behind and whether the session stays authorized.
 * TransferFixture starts each test with the gateway holding PatternImage(3), the password 1234 on
 * both sides and an authorized session. Its Read and Write helpers wrap each transfer in a
 * LinkOperation scope. Parameterized suites pair injected gateway faults with the outcome, session
 * state and link-message count each must produce. The last test checks PutPacket's byte layout
 * directly.
 */
#include "ops/configuration_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "injecting_gateway.h"
#include "ops/password.h"
#include "ops_fixture.h"

namespace korvan::test {
namespace {

using std::chrono::milliseconds;

// Uses Replace so that expected images can be compared through Data() the same way as images
// filled by a transfer.
ConfigImage ImageOf(const GatewayImage& bytes) {
    ConfigImage image;
    image.Replace(bytes);
    return image;
}

struct TransferFixture : OpsFixture {
    // The simulator's password and the link's password field are both 1234, so requests pass until
    // a test changes one of them.
    TransferFixture() : OpsFixture(Options()) {
        gateway->SetImage(PatternImage(3));
        SetPasswordField(link, u"1234");
        link.SetSessionAuthorized(true);
    }
    static GatewaySimulatorOptions Options() {
        GatewaySimulatorOptions options;
        options.password = "1234";
        return options;
    }
    // The LinkOperation lives for the whole call and ends when the helper returns, so tests that
    // need their own scope, such as the stop test, build it by hand.
    ReadResult Read(ConfigImage& image) {
        LinkOperation operation(link);
        return ReadConfiguration(link, image);
    }
    WriteResult Write(const ConfigImage& image) {
        LinkOperation operation(link);
        return WriteConfiguration(link, image);
    }
};

TEST_F(TransferFixture, ReadReplacesTheImageWithTheGatewaysAndKeepsTheSession) {
    // The image starts from a different pattern, so a successful read is shown to overwrite every
    // byte and not merge with the old contents.
    ConfigImage image = ImageOf(PatternImage(9));
    const ReadResult result = Read(image);
    EXPECT_EQ(result.outcome, ReadOutcome::kRead);
    // On success the next expected packet index has advanced past the last packet, to
    // kPacketCount.
    EXPECT_EQ(result.expectedIndex, kPacketCount);
    EXPECT_TRUE(std::ranges::equal(image.Data(), PatternImage(3)));
    EXPECT_TRUE(link.SessionAuthorized());
}

TEST_F(TransferFixture, WriteThenReadGivesBackTheSameImage) {
    const ConfigImage written = ImageOf(PatternImage(42));
    ASSERT_EQ(Write(written).outcome, WriteOutcome::kWritten);
    EXPECT_EQ(gateway->Image(), PatternImage(42));
    EXPECT_TRUE(link.SessionAuthorized());

    // The read goes through a reopened device, so the data compared comes back from the gateway's
    // stored image.
    ASSERT_TRUE(Reopen());
    ConfigImage read;
    ASSERT_EQ(Read(read).outcome, ReadOutcome::kRead);
    EXPECT_TRUE(std::ranges::equal(read.Data(), written.Data()));
}

TEST_F(TransferFixture, RepeatedPacketsInTheStreamAreTakenAgain) {
    gateway->AddFault({SimFaultKind::kRepeatPackets, 3, 2, 1});  // 0, 1, 2, 1, 2, 3, ...
    ConfigImage image;
    // Repeated packets do not fail the read, and the final image still equals the gateway's.
    EXPECT_EQ(Read(image).outcome, ReadOutcome::kRead);
    EXPECT_TRUE(std::ranges::equal(image.Data(), PatternImage(3)));
}

// One failing read: the fault to inject, the outcome it must give, whether the session stays
// authorized and how many link messages are counted.
struct ReadFailureCase {
    const char* name;
    SimFault fault;
    ReadOutcome outcome;
    bool sessionKept;
    int linkMessages;  // "communication failed" messages of the worker threads
};

class ReadFailures : public TransferFixture, public ::testing::WithParamInterface<ReadFailureCase> {};

// The image starts as PatternImage(77), and a read that fails part-way must not leave partial data
// in it.
TEST_P(ReadFailures, LeaveTheImageExactlyAsItWas) {
    const ReadFailureCase& c = GetParam();
    gateway->AddFault(c.fault);
    const ConfigImage before = ImageOf(PatternImage(77));
    ConfigImage image = before;

    const ReadResult result = Read(image);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_TRUE(std::ranges::equal(image.Data(), before.Data())) << "a failed read changed the image";
    EXPECT_EQ(link.SessionAuthorized(), c.sessionKept);
    EXPECT_EQ(sink.Count(), c.linkMessages);
}

// Faults before any packet arrives (a stalled request, a refused transfer, an unplug) keep the
// session, and only the refused transfer and the unplug raise a link message. Faults in the stream
// lock it: a skipped packet 100 or another code at packet 7 is a wrong answer, while a missing
// packet 383 or a packet 5 delayed by 600 is no answer.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReadFailures,
    ::testing::Values(
        ReadFailureCase{"RequestNotTaken", {SimFaultKind::kStallWrite, 3, 0, 0}, ReadOutcome::kNotSent, true, 0},
        ReadFailureCase{"RequestRefused", {SimFaultKind::kRefuseTransfer, 3, 0, 0}, ReadOutcome::kNotSent, true, 1},
        ReadFailureCase{"PacketSkipped", {SimFaultKind::kNoAnswer, 3, 100, 0}, ReadOutcome::kWrongAnswer, false, 0},
        ReadFailureCase{"LastPacketMissing", {SimFaultKind::kNoAnswer, 3, 383, 0}, ReadOutcome::kNoAnswer, false, 0},
        ReadFailureCase{"PacketLate", {SimFaultKind::kLateAnswer, 3, 5, 600}, ReadOutcome::kNoAnswer, false, 0},
        ReadFailureCase{"OtherCode", {SimFaultKind::kWrongCode, 3, 7, 2}, ReadOutcome::kWrongAnswer, false, 0},
        ReadFailureCase{"Refusal", {SimFaultKind::kRefusal, 3, 0, 0}, ReadOutcome::kWrongPassword, false, 0},
        ReadFailureCase{"Unplugged", {SimFaultKind::kUnplug, 3, 0, 0}, ReadOutcome::kNotSent, true, 1}),
    [](const ::testing::TestParamInfo<ReadFailureCase>& c) { return c.param.name; });

// Only the link's password field changes, so the gateway refuses, the read reports kWrongPassword
// and authorization is cleared.
TEST_F(TransferFixture, WrongPasswordFailsTheReadAndLocksTheSession) {
    SetPasswordField(link, u"9999");
    ConfigImage image;
    EXPECT_EQ(Read(image).outcome, ReadOutcome::kWrongPassword);
    EXPECT_FALSE(link.SessionAuthorized());
}

// acknowledgement is the acknowledgement number the write reports as the failing one, and 0 when
// it failed before any acknowledgement.
struct WriteFailureCase {
    const char* name;
    SimFault fault;
    WriteOutcome outcome;
    std::uint8_t acknowledgement;
};

class WriteFailures : public TransferFixture, public ::testing::WithParamInterface<WriteFailureCase> {};

// Unlike reads, every write failure clears the session authorization, including a packet that was
// never sent.
TEST_P(WriteFailures, ReportTheFailureAndLockTheSession) {
    const WriteFailureCase& c = GetParam();
    gateway->AddFault(c.fault);
    const WriteResult result = Write(ImageOf(PatternImage(5)));
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.acknowledgement, c.acknowledgement);
    EXPECT_FALSE(link.SessionAuthorized());
}

// Answer faults count answers: index 0 is the answer to packet 0 and 1 to 6 are the
// acknowledgements, so a fault at index 4 is reported as acknowledgement 4. The late answer of
// 1200 exceeds even the final acknowledgement's longer wait.
INSTANTIATE_TEST_SUITE_P(
    Faults, WriteFailures,
    ::testing::Values(
        WriteFailureCase{"PacketNotTaken", {SimFaultKind::kStallWrite, 2, 5, 0}, WriteOutcome::kNotSent, 0},
        WriteFailureCase{"NoAnswerToPacket0", {SimFaultKind::kNoAnswer, 2, 0, 0}, WriteOutcome::kNoAnswer, 0},
        WriteFailureCase{"Refusal", {SimFaultKind::kRefusal, 2, 0, 0}, WriteOutcome::kWrongPassword, 0},
        WriteFailureCase{"FirstAckMissing", {SimFaultKind::kNoAnswer, 2, 1, 0}, WriteOutcome::kBadAcknowledgement, 1},
        WriteFailureCase{"FourthAckOtherCode", {SimFaultKind::kWrongCode, 2, 4, 0}, WriteOutcome::kBadAcknowledgement, 4},
        WriteFailureCase{"LastAckTooLate", {SimFaultKind::kLateAnswer, 2, 6, 1200}, WriteOutcome::kBadAcknowledgement, 6},
        WriteFailureCase{"Unplugged", {SimFaultKind::kUnplug, 2, 200, 0}, WriteOutcome::kNotSent, 0}),
    [](const ::testing::TestParamInfo<WriteFailureCase>& c) { return c.param.name; });

TEST_F(TransferFixture, AnAcknowledgementOfAnotherStepFailsTheWrite) {
    // Only devices opened after the swap go through the wrapper, so Reopen is called before
    // injecting.
    auto wrapped = std::make_unique<InjectingEnumerator>(std::move(enumerator));
    InjectingEnumerator& injector = *wrapped;
    enumerator = std::move(wrapped);
    ASSERT_TRUE(Reopen());
    // Read after the answer to packet 0 and the first acknowledgement: a second acknowledgement that
    // repeats the first one's step number.
    injector.Inject({kWriteCommand, 2, MakeAnswer(kWriteCommand, {1})});
    const WriteResult result = Write(ImageOf(PatternImage(5)));
    EXPECT_EQ(result.outcome, WriteOutcome::kBadAcknowledgement);
    // The injected acknowledgement sits in position 2 but carries step number 1, so the write
    // fails at acknowledgement 2.
    EXPECT_EQ(result.acknowledgement, 2);
    EXPECT_FALSE(link.SessionAuthorized());
}

TEST_F(TransferFixture, LastAcknowledgementMayTakeLongerThanTheOthers) {
    // Later than the ordinary time-out, within the final acknowledgement's.
    gateway->AddFault({SimFaultKind::kLateAnswer, 2, 6, 450});
    // This delay of 450 succeeds and LastAckTooLate's 1200 fails, so the final acknowledgement's
    // wait lies between the two.
    EXPECT_EQ(Write(ImageOf(PatternImage(6))).outcome, WriteOutcome::kWritten);
    EXPECT_EQ(gateway->Image(), PatternImage(6));
}

// The stop is requested before the read starts and the gateway never answers, so only the stop can
// end the wait; kStopped rather than kNoAnswer shows it was honoured.
TEST_F(TransferFixture, AStopRequestEndsTheWaitAtOnce) {
    gateway->AddFault({SimFaultKind::kNoAnswer, 3, 0, 0});
    ConfigImage image;
    LinkOperation operation(link);
    link.RequestStop();
    EXPECT_EQ(ReadConfiguration(link, image).outcome, ReadOutcome::kStopped);
}

// Packet 300 is 0x012C: high byte 1, then low byte 300 - 256 = 44, then the packet's 32 image
// bytes taken from offset 300 * 32 = 9600.
TEST(PutPacket, IndexIsBigEndianAndDataFollows) {
    ConfigImage image;
    image.Replace(PatternImage(1));
    TxReport report{};
    PutPacket(report, image, 300);
    EXPECT_EQ(report[kPayloadOffset], 1);
    EXPECT_EQ(report[kPayloadOffset + 1], 300 - 256);
    EXPECT_TRUE(std::equal(report.begin() + kPayloadOffset + 2, report.begin() + kPayloadOffset + 34,
                           image.Data().begin() + 300 * 32));
}

}  // namespace
}  // namespace korvan::test
