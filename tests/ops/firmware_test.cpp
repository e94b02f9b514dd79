/*
 * Checks firmware upload from file to gateway: the checksum, turning a file into 4096-byte blocks
 * padded with 0xFF, the progress percent, and the conversation with a simulated gateway, including
 * every failure number, refusals and cancelling. An upload runs in two steps: StartFirmwareUpload
 * under a LinkOperation must be accepted before an UploadThread sends the blocks and the final
 * request, and the thread is then joined for its UploadResult. TamperingDevice sits between the
 * link and the simulator's device to rewrite payload bytes of chosen answers. SlowGateway adds
 * latency so that cancels land part-way through an upload.
 */
#include "ops/firmware.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "named_pipe.h"
#include "ops/password.h"
#include "ops_fixture.h"

namespace korvan {
// Readable failure output.
void PrintTo(const UploadResult& result, std::ostream* out) {
    *out << (result.completed ? "completed" : "failed") << " " << result.number;
}
}  // namespace korvan

namespace korvan::test {
namespace {

using std::chrono::milliseconds;

// Copies the text's characters as bytes, without a terminating zero, for the checksum vectors.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A firmware file: a header whose bytes all differ, then `imageSize` bytes of a pattern.
std::vector<std::uint8_t> FirmwareFile(std::size_t imageSize, std::uint8_t seed = 1) {
    // Header bytes are 0xA0 + i, which are all distinct within the header. The i / 4096 term adds
    // one for every 4096 bytes of the file, and the seed lets tests build differing images of the
    // same size.
    std::vector<std::uint8_t> file(kFirmwareFileHeaderSize + imageSize);
    for (std::size_t i = 0; i < file.size(); ++i) {
        file[i] = i < kFirmwareFileHeaderSize ? static_cast<std::uint8_t>(0xA0 + i)
                                              : static_cast<std::uint8_t>((i * 13 + seed + i / 4096) & 0xFF);
    }
    return file;
}

// EXPECT is used instead of ASSERT because gtest's ASSERT cannot be used in a function that
// returns a value; if the build fails, the image is returned as it stands.
FirmwareImage ImageOf(std::size_t imageSize, std::uint8_t seed = 1) {
    FirmwareImage image;
    EXPECT_EQ(BuildFirmwareImage(FirmwareFile(imageSize, seed), image), FirmwareFileOutcome::kRead);
    return image;
}

// ---- Checksum

struct ChecksumCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint16_t checksum;
};

class Checksum : public ::testing::TestWithParam<ChecksumCase> {};

// Both implementations must agree on each vector. The empty input gives 0x0001, which is also the
// starting value the split test passes for a split at 0.
TEST_P(Checksum, MatchesTheGatewaysCheckValues) {
    EXPECT_EQ(FirmwareChecksum(GetParam().bytes), GetParam().checksum);
    // The simulator verifies uploads with its own implementation; both must agree.
    EXPECT_EQ(GatewayChecksum(GetParam().bytes), GetParam().checksum);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Checksum,
    ::testing::Values(ChecksumCase{"Digits", Bytes("123456789"), 0x3748}, ChecksumCase{"Empty", {}, 0x0001},
                      ChecksumCase{"Abc", Bytes("abc"), 0x7BE7},
                      ChecksumCase{"BlockOfFF", std::vector<std::uint8_t>(4096, 0xFF), 0x76D5},
                      ChecksumCase{"BlockOfZero", std::vector<std::uint8_t>(4096, 0x00), 0x4DBF}),
    [](const ::testing::TestParamInfo<ChecksumCase>& c) { return c.param.name; });

// Split anywhere, a checksum continued over the second piece equals the checksum of the whole,
// and both equal the gateway's bit-by-bit computation: the upload builds the final checksum so.
TEST(Checksum, ContinuesOverPiecesAsOverTheWhole) {
    const std::vector<std::uint8_t> bytes = FirmwareFile(3 * 4096 + 17, 7);
    const std::uint16_t whole = GatewayChecksum(bytes);
    EXPECT_EQ(FirmwareChecksum(bytes), whole);
    // A split at 0 or at the full size tests the ends, 4096 a block edge, and 1 and 5000 points
    // inside blocks.
    for (const std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{5000}, bytes.size()}) {
        const std::span<const std::uint8_t> all(bytes);
        // The second argument carries the checksum so far into the next piece.
        EXPECT_EQ(FirmwareChecksum(all.subspan(split), FirmwareChecksum(all.first(split))), whole) << "split at " << split;
    }
}

// ---- Reading firmware files

TEST(FirmwareImage, AWholeBlockIsNotPadded) {
    const std::vector<std::uint8_t> file = FirmwareFile(4096);
    const FirmwareImage image = ImageOf(4096);
    EXPECT_EQ(image.Blocks(), 1u);
    EXPECT_EQ(image.imageSize, 4096u);
    EXPECT_TRUE(std::equal(image.header.begin(), image.header.end(), file.begin()));
    EXPECT_TRUE(std::equal(image.buffer.begin(), image.buffer.end(), file.begin() + kFirmwareFileHeaderSize));
}

TEST(FirmwareImage, OneByteMoreGivesASecondBlockPaddedWithFF) {
    const std::vector<std::uint8_t> file = FirmwareFile(4097);
    const FirmwareImage image = ImageOf(4097);
    ASSERT_EQ(image.Blocks(), 2u);
    ASSERT_EQ(image.buffer.size(), 8192u);
    EXPECT_EQ(image.buffer[4096], file.back());
    EXPECT_TRUE(std::all_of(image.buffer.begin() + 4097, image.buffer.end(), [](std::uint8_t b) { return b == 0xFF; }));
    // The padded block's checksum differs from that of a block of all 0xFF, so the one real byte
    // at index 4096 is included in it.
    EXPECT_NE(FirmwareChecksum(image.Block(1)), FirmwareChecksum(std::vector<std::uint8_t>(4096, 0xFF)));
}

// fileSize counts the whole file including the 34-byte header, and blocks is checked only when the
// outcome is kRead.
struct FileCase {
    const char* name;
    std::size_t fileSize;
    FirmwareFileOutcome outcome;
    std::size_t blocks;
};

class FirmwareFiles : public ::testing::TestWithParam<FileCase> {};

// Each size gives the same outcome from memory and from a file on disk, and a refused file leaves
// the image as it was.
TEST_P(FirmwareFiles, AreTakenOrRefusedBySize) {
    const FileCase& c = GetParam();
    // The pattern is built for the image part and then cut to fileSize by resize, which is how
    // sizes below the header (0 and 33) are produced.
    std::vector<std::uint8_t> bytes = FirmwareFile(c.fileSize > kFirmwareFileHeaderSize ? c.fileSize - kFirmwareFileHeaderSize : 0);
    bytes.resize(c.fileSize);

    // The target starts as a ten-byte image with seed 9, so a refused file can be seen to leave it
    // unchanged.
    FirmwareImage fromMemory = ImageOf(10, 9);
    const FirmwareImage before = fromMemory;
    EXPECT_EQ(BuildFirmwareImage(bytes, fromMemory), c.outcome);

    // Each case writes a file with its own name, so the cases do not overwrite each other's files.
    const std::filesystem::path path =
        std::filesystem::path(::testing::TempDir()) / (std::string("firmware_") + c.name + ".bin");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    FirmwareImage fromFile = before;
    EXPECT_EQ(ReadFirmwareFile(path, fromFile), c.outcome);
    std::filesystem::remove(path);

    if (c.outcome == FirmwareFileOutcome::kRead) {
        EXPECT_EQ(fromMemory.Blocks(), c.blocks);
        EXPECT_EQ(fromFile.buffer, fromMemory.buffer);
        EXPECT_EQ(fromFile.header, fromMemory.header);
    } else {
        EXPECT_EQ(fromMemory.buffer, before.buffer);
        EXPECT_EQ(fromFile.buffer, before.buffer);
    }
}

// At 33 bytes the header is incomplete, at exactly 34 the image is empty and at 35 one byte fills
// one padded block. The largest allowed image takes 255 blocks, and one byte more is refused as
// too large.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FirmwareFiles,
    ::testing::Values(FileCase{"Empty", 0, FirmwareFileOutcome::kTooShort, 0},
                      FileCase{"PartOfAHeader", 33, FirmwareFileOutcome::kTooShort, 0},
                      FileCase{"HeaderOnly", 34, FirmwareFileOutcome::kEmptyImage, 0},
                      FileCase{"OneImageByte", 35, FirmwareFileOutcome::kRead, 1},
                      FileCase{"LargestImage", 34 + kFirmwareMaxImageSize, FirmwareFileOutcome::kRead, 255},
                      FileCase{"OneByteTooLarge", 34 + kFirmwareMaxImageSize + 1, FirmwareFileOutcome::kTooLarge, 0},
                      FileCase{"MuchTooLarge", 34 + 3 * kFirmwareMaxImageSize, FirmwareFileOutcome::kTooLarge, 0}),
    [](const ::testing::TestParamInfo<FileCase>& c) { return c.param.name; });

TEST(FirmwareFile, ThatCannotBeOpenedIsRefused) {
    FirmwareImage image;
    const std::filesystem::path folder(::testing::TempDir());
    EXPECT_EQ(ReadFirmwareFile(folder / "no-such-firmware.bin", image), FirmwareFileOutcome::kCannotOpen);
    // A folder path cannot be opened as a firmware file and is refused the same way.
    EXPECT_EQ(ReadFirmwareFile(folder, image), FirmwareFileOutcome::kCannotOpen);
    // A named pipe without a writer is refused, not waited on.
    test::NamedPipe pipe(folder / ("firmware-pipe-" + std::to_string(::getpid()) + ".bin"));
    ASSERT_TRUE(pipe.Made());
    EXPECT_EQ(ReadFirmwareFile(pipe.Path(), image), FirmwareFileOutcome::kCannotOpen);
    EXPECT_FALSE(pipe.Rescued());
    // None of the refused reads put anything into the image.
    EXPECT_TRUE(image.buffer.empty());
}

// ---- Progress

TEST(UploadPercent, CountsPacketsOfAllBlocksAndStopsAt100) {
    struct Case {
        std::uint32_t packets;
        std::size_t blocks;
        int percent;
    };
    // Each block is 128 packets, and the percent is packets over blocks * 128, rounded down: 64 of
    // 128 gives 50, 127 gives 99, and 128 * 102 of 255 * 128 gives 40. Counts past the total stay
    // at 100, and zero blocks count as done.
    for (const Case& c : {Case{0, 1, 0}, Case{64, 1, 50}, Case{127, 1, 99}, Case{128, 1, 100}, Case{200, 1, 100},
                          Case{128 * 102, 255, 40}, Case{255 * 128, 255, 100}, Case{0, 0, 100}}) {
        EXPECT_EQ(UploadPercent(c.packets, c.blocks), c.percent) << c.packets << " of " << c.blocks << " blocks";
    }
}

// ---- Conversations with the simulated gateway

// Rewrites one payload byte of chosen answers (counted by the reads on this handle), for answers
// the simulator itself never gives: a wrong kind of answer or a wrong block index.
class TamperingDevice : public HidDevice {
  public:
    // payloadByte is an offset counted from kPayloadOffset, and value replaces the byte there.
    struct Edit {
        std::size_t payloadByte;
        std::uint8_t value;
    };
    TamperingDevice(std::unique_ptr<HidDevice> inner, std::map<int, Edit> edits)
        : inner_(std::move(inner)), edits_(std::move(edits)) {}

    HidTransfer Write(const Report& report) override { return inner_->Write(report); }
    // Only completed reads are counted, so edit keys are the index of completed answers on this
    // handle, starting at 0. A read that does not complete neither advances the count nor is
    // edited.
    HidTransfer Read(Report& report) override {
        const HidTransfer result = inner_->Read(report);
        if (result == HidTransfer::kCompleted) {
            if (const auto it = edits_.find(reads_++); it != edits_.end()) {
                report[kPayloadOffset + it->second.payloadByte] = it->second.value;
            }
        }
        return result;
    }
    void FlushInput() override { inner_->FlushInput(); }
    void Close() override { inner_->Close(); }

  private:
    std::unique_ptr<HidDevice> inner_;
    std::map<int, Edit> edits_;
    int reads_ = 0;  // the reader thread's only
};

struct FirmwareFixture : OpsFixture {
    // The latency defaults to zero, and SlowGateway passes 200 microseconds.
    explicit FirmwareFixture(std::chrono::microseconds latency = {}) : OpsFixture(Options(latency)) {
        SetPasswordField(link, u"1234");
        link.SetSessionAuthorized(true);
    }
    static GatewaySimulatorOptions Options(std::chrono::microseconds latency) {
        GatewaySimulatorOptions options;
        options.password = "1234";
        options.latency = latency;
        return options;
    }

    // The start request and, once it is accepted, the upload on its own thread, as a command runs them.
    UploadResult Upgrade(const FirmwareImage& image) {
        LinkOperation operation(link);
        const FirmwareStartResult start = StartFirmwareUpload(link, image);
        EXPECT_EQ(start.outcome, FirmwareStartOutcome::kAccepted);
        // A rejected start returns kUploadCancelled only so that the caller gets a failed result,
        // since the EXPECT above has already reported the problem.
        if (start.outcome != FirmwareStartOutcome::kAccepted) {
            return UploadResult::Failed(kUploadCancelled);
        }
        UploadThread upload(link, image);
        const UploadResult result = upload.Join();
        // Once joined, the thread must report itself finished.
        EXPECT_TRUE(upload.Finished());
        return result;
    }

    // Waits until the writer has nothing left to write: no request latched, no write in progress.
    bool WaitWriterIdle() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Both must clear: a latched send request not yet taken up, and a write in progress. The
        // 10 s deadline keeps a writer that never goes idle from hanging the test.
        while (link.IsSignalled(LinkEvent::kSendRequest) || link.Activity().writerBusy) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
        return true;
    }

    // After a cancel: the gateway got the start request and the reports handed to the link, except
    // perhaps the last one, which the cancel may have withdrawn before the writer took it up; and
    // nothing arrives later.
    void ExpectNothingAfter(std::uint64_t handed) const {
        ASSERT_TRUE(WaitWriterIdle());
        const std::uint64_t received = gateway->RequestsReceived();
        EXPECT_GE(received, handed);
        // With 300 reports handed, 300 or 301 may arrive: the start request adds one, and the last
        // handed report may have been withdrawn.
        EXPECT_LE(received, 1 + handed);
        // Recounting after 50 ms shows that no late report arrives.
        std::this_thread::sleep_for(milliseconds(50));
        EXPECT_EQ(gateway->RequestsReceived(), received);
    }
};

TEST_F(FirmwareFixture, TheGatewayVerifiesAndKeepsACompleteUpload) {
    const FirmwareImage image = ImageOf(4097, 5);
    EXPECT_EQ(Upgrade(image), UploadResult::Completed());
    // Both block checksums and the image checksum were checked by the gateway over the padded data.
    EXPECT_EQ(gateway->Firmware(), image.buffer);
    EXPECT_EQ(gateway->FirmwareHeader(), image.header);  // the file's first 34 bytes, unchanged
    // One start request, 2 blocks of 128 packets and one final request make 258 requests.
    EXPECT_EQ(gateway->RequestsReceived(), 1u + 2 * 128 + 1);
    EXPECT_TRUE(link.SessionAuthorized());
    // A clean upload raises no link message.
    EXPECT_EQ(sink.Count(), 0);
}

TEST_F(FirmwareFixture, StartRequestAnnouncesBlocksPacketSizeAndHeader) {
    // An image of 3 * 4096 + 1 bytes needs 4 blocks, so the payload is 1, then the block count 4,
    // then the packet size 32, then the 34-byte header from byte 3.
    const FirmwareImage image = ImageOf(3 * 4096 + 1);
    TxReport report{};
    report[kPayloadOffset + 40] = 0x5A;  // bytes the request does not define keep their value
    PutFirmwareStart(report, image);
    EXPECT_EQ(report[kCommandByte], kFirmwareCommand);
    EXPECT_EQ(report[kPayloadOffset], 1);
    EXPECT_EQ(report[kPayloadOffset + 1], 4);
    EXPECT_EQ(report[kPayloadOffset + 2], 32);
    EXPECT_TRUE(std::equal(image.header.begin(), image.header.end(), report.begin() + kPayloadOffset + 3));
    EXPECT_EQ(report[kPayloadOffset + 40], 0x5A);
}

struct StartCase {
    const char* name;
    SimFault fault;
    FirmwareStartOutcome outcome;
    // number is the number the gateway's answer carried, as the start result reports it.
    std::int32_t number;
};

class StartAnswers : public FirmwareFixture, public ::testing::WithParamInterface<StartCase> {};

// None of these start answers lead to data being sent: at most the start request itself reaches
// the gateway.
TEST_P(StartAnswers, EndTheCommandWithoutData) {
    const StartCase& c = GetParam();
    gateway->AddFault(c.fault);
    LinkOperation operation(link);
    const FirmwareStartResult result = StartFirmwareUpload(link, ImageOf(100));
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.number, c.number);
    EXPECT_TRUE(link.SessionAuthorized());  // only the wrong-password answer locks the session
    EXPECT_LE(gateway->RequestsReceived(), 1u);
}

// A refusal reports the gateway's own number, 7 and 0 alike, while an answer with another code
// reports 255 whatever value the fault gives.
INSTANTIATE_TEST_SUITE_P(
    Faults, StartAnswers,
    ::testing::Values(
        StartCase{"NotTaken", {SimFaultKind::kStallWrite, 9, 0, 0}, FirmwareStartOutcome::kNotSent, 0},
        StartCase{"NoAnswer", {SimFaultKind::kNoAnswer, 9, 0, 0}, FirmwareStartOutcome::kNoAnswer, 0},
        StartCase{"Late", {SimFaultKind::kLateAnswer, 9, 0, 600}, FirmwareStartOutcome::kNoAnswer, 0},
        StartCase{"Refused7", {SimFaultKind::kRefusal, 9, 0, 7}, FirmwareStartOutcome::kRefused, 7},
        StartCase{"Refused0", {SimFaultKind::kRefusal, 9, 0, 0}, FirmwareStartOutcome::kRefused, 0},
        StartCase{"OtherCode", {SimFaultKind::kWrongCode, 9, 0, 8}, FirmwareStartOutcome::kUnexpectedAnswer, 255},
        StartCase{"Unplugged", {SimFaultKind::kUnplug, 9, 0, 0}, FirmwareStartOutcome::kNotSent, 0}),
    [](const ::testing::TestParamInfo<StartCase>& c) { return c.param.name; });

TEST_F(FirmwareFixture, WrongPasswordAtTheStartLocksTheSession) {
    SetPasswordField(link, u"9999");
    LinkOperation operation(link);
    EXPECT_EQ(StartFirmwareUpload(link, ImageOf(100)).outcome, FirmwareStartOutcome::kWrongPassword);
    EXPECT_FALSE(link.SessionAuthorized());
}

// Every way an upload of two blocks can end. Requests: 0 start, 1-128 block 0, 129-256 block 1,
// 257 final. Answers (reads): 0 start, 1-2 block 0, 3-4 block 1, 5 final.
struct UploadCase {
    // Faults index requests or answers as listed above, and edits are keyed by completed reads of
    // the tampering device.
    const char* name;
    std::vector<SimFault> faults;
    std::map<int, TamperingDevice::Edit> edits;
    UploadResult result;
};

// Prints only the name so that gtest's failure messages for a case stay short.
void PrintTo(const UploadCase& c, std::ostream* out) {
    *out << c.name;
}

class UploadEndings : public FirmwareFixture, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(UploadEndings, GiveTheirNumber) {
    const UploadCase& c = GetParam();
    for (const SimFault& fault : c.faults) {
        gateway->AddFault(fault);
    }
    // Edits need the tampering layer, so the link's device is replaced with a fresh simulator
    // device wrapped in TamperingDevice.
    if (!c.edits.empty()) {
        HidOpenResult opened = gateway->Open();
        ASSERT_TRUE(opened.device);
        link.SetDevice(std::make_unique<TamperingDevice>(std::move(opened.device), c.edits));
    }
    const UploadResult result = Upgrade(ImageOf(4097));
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(result.completed);
    // Every ending in the table, refusals included, leaves the session authorized.
    EXPECT_TRUE(link.SessionAuthorized());
}

using F = SimFaultKind;
// A stall at request 5 falls in block 0 and a refused transfer at request 130 falls in block 1,
// and both count as data not sent. Both of block 0's answers are withheld for NoFirstAnswer. Edits
// to payload byte 0 give the failures on the kind of answer and edits to byte 1 the block-index
// failures. For example, answer 3 is block 1's first answer, so setting its block byte to 2 gives
// kUploadFirstAnswerBlock.
const UploadCase kUploadCases[] = {
    {"DataNotTaken", {{F::kStallWrite, 9, 5, 0}}, {}, UploadResult::Failed(kUploadDataNotSent)},
    {"DataRefused", {{F::kRefuseTransfer, 9, 130, 0}}, {}, UploadResult::Failed(kUploadDataNotSent)},
    {"Unplugged", {{F::kUnplug, 9, 140, 0}}, {}, UploadResult::Failed(kUploadDataNotSent)},
    {"NoFirstAnswer", {{F::kNoAnswer, 9, 1, 0}, {F::kNoAnswer, 9, 2, 0}}, {}, UploadResult::Failed(kUploadNoFirstAnswer)},
    {"FirstAnswerLate", {{F::kLateAnswer, 9, 3, 600}}, {}, UploadResult::Failed(kUploadNoFirstAnswer)},
    {"FirstAnswerOtherCode", {{F::kWrongCode, 9, 1, 0}}, {}, UploadResult::Failed(kUploadFirstAnswerCode)},
    {"FirstAnswerOtherKind", {}, {{1, {0, 0x00}}}, UploadResult::Failed(kUploadFirstAnswerKind)},
    {"NoSecondAnswer", {{F::kNoAnswer, 9, 2, 0}}, {}, UploadResult::Failed(kUploadNoSecondAnswer)},
    {"SecondAnswerOtherCode", {{F::kWrongCode, 9, 4, 5}}, {}, UploadResult::Failed(kUploadSecondAnswerCode)},
    {"SecondAnswerOtherKind", {}, {{2, {0, 0xFE}}}, UploadResult::Failed(kUploadSecondAnswerKind)},
    {"FirstAnswerNamesTheNextBlock", {}, {{3, {1, 2}}}, UploadResult::Failed(kUploadFirstAnswerBlock)},
    {"SecondAnswerNamesAnotherBlock", {}, {{2, {1, 2}}}, UploadResult::Failed(kUploadSecondAnswerBlock)},
    {"FinalNotTaken", {{F::kStallWrite, 9, 257, 0}}, {}, UploadResult::Failed(kUploadFinalNotSent)},
    {"NoFinalAnswer", {{F::kNoAnswer, 9, 5, 0}}, {}, UploadResult::Failed(kUploadNoFinalAnswer)},
    {"FinalAnswerOtherCode", {{F::kWrongCode, 9, 5, 0}}, {}, UploadResult::Failed(kUploadFinalAnswerCode)},
    {"FinalAnswerOtherKind", {}, {{5, {0, 0x01}}}, UploadResult::Failed(kUploadFinalAnswerKind)},
    {"RefusedAfterABlock", {{F::kRefusal, 9, 1, 7}}, {}, UploadResult::Refused(7)},
    {"RefusedInTheSecondAnswer", {{F::kRefusal, 9, 4, 200}}, {}, UploadResult::Refused(200)},
    // A refusal numbered 0 is a refusal all the same, never a success.
    {"RefusedWithNumber0", {{F::kRefusal, 9, 2, 0}}, {}, UploadResult::Refused(0)},
    {"FinalRefusedWithNumber0", {{F::kRefusal, 9, 5, 0}}, {}, UploadResult::Refused(0)},
};

INSTANTIATE_TEST_SUITE_P(Faults, UploadEndings, ::testing::ValuesIn(kUploadCases),
                         [](const ::testing::TestParamInfo<UploadCase>& c) { return c.param.name; });

struct SlowGateway : FirmwareFixture {
    // About 0.2 ms per report: ten blocks take long enough to be cancelled on the way.
    SlowGateway() : FirmwareFixture(std::chrono::microseconds(200)) {}
};

TEST_F(SlowGateway, CancelEndsTheUploadAtOnceAndNoReportFollowsIt) {
    const FirmwareImage image = ImageOf(10 * 4096);
    LinkOperation operation(link);
    ASSERT_EQ(StartFirmwareUpload(link, image).outcome, FirmwareStartOutcome::kAccepted);
    UploadThread upload(link, image);
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop waits for 30 percent, with a 20 s guard so that an upload that finishes or stalls
    // cannot hang the test.
    while (upload.Percent() < 30 && !upload.Finished() && std::chrono::steady_clock::now() < guard) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    upload.Cancel();
    // The count of handed reports and the percent are taken right after Cancel and before Join, to
    // compare with what arrives later.
    const std::uint64_t handed = upload.Control().ReportsHanded();
    const int percent = upload.Percent();
    EXPECT_EQ(upload.Join(), UploadResult::Failed(kUploadCancelled));
    // The result must lie between 30 and 99 percent: the cancel came after the wait and before the
    // end.
    EXPECT_GE(percent, 30);
    EXPECT_LT(percent, 100);

    // The reports handed before the cancel reach the gateway, and nothing after them.
    EXPECT_EQ(upload.Control().ReportsHanded(), handed);
    ExpectNothingAfter(handed);
    // The gateway stored no firmware from the cancelled upload.
    EXPECT_TRUE(gateway->Firmware().empty());
}

TEST_F(SlowGateway, TheLinkServesTheNextCommandAfterACancel) {
    const FirmwareImage image = ImageOf(4 * 4096, 3);
    {
        LinkOperation operation(link);
        ASSERT_EQ(StartFirmwareUpload(link, image).outcome, FirmwareStartOutcome::kAccepted);
        UploadThread upload(link, image);
        // The upload is cancelled after 10 packets, and a full upload of the same image after
        // Reopen must still complete.
        while (upload.Control().PacketsSent() < 10 && !upload.Finished()) {
            std::this_thread::yield();
        }
        upload.Cancel();
        EXPECT_EQ(upload.Join(), UploadResult::Failed(kUploadCancelled));
    }
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(Upgrade(image), UploadResult::Completed());
    EXPECT_EQ(gateway->Firmware(), image.buffer);
}

TEST_F(SlowGateway, DestroyingARunningUploadStopsAndJoinsIt) {
    const FirmwareImage image = ImageOf(20 * 4096);
    LinkOperation operation(link);
    ASSERT_EQ(StartFirmwareUpload(link, image).outcome, FirmwareStartOutcome::kAccepted);
    {
        UploadThread upload(link, image);
        while (upload.Control().PacketsSent() < 5) {
            std::this_thread::yield();
        }
    }  // cancels and joins
    ASSERT_TRUE(WaitWriterIdle());
    const std::uint64_t received = gateway->RequestsReceived();
    // Fewer than 1 + 20 * 128 = 2561 requests arrived, so leaving the scope stopped the upload
    // before all its data was sent.
    EXPECT_LT(received, 1u + 20 * 128);
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(gateway->RequestsReceived(), received);
}

}  // namespace
}  // namespace korvan::test
