// Arbitrary answers of a gateway to every device conversation. The first input byte picks the
// conversation, the rest are the gateway's input reports, 64 bytes each, handed out one per read;
// once they run out every read brings a report of a code no conversation expects. Properties: no
// crash, every conversation ends well within a bound of its time-outs, a failed read leaves the
// image as it was and a successful one holds exactly the packets that came.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <vector>

#include "fuzz_check.h"
#include "link/discovery.h"
#include "link/report_link.h"
#include "ops/configuration_transfer.h"
#include "ops/detector_search.h"
#include "ops/diagnostics.h"
#include "ops/firmware.h"
#include "ops/password.h"
#include "ops/sim_card.h"
#include "ops/tavrel.h"
#include "ops/version.h"

namespace korvan {
namespace {

// The bytes of one input report after the report id at index 0; the script hands out input in
// chunks of exactly this size.
constexpr std::size_t kAnswerBytes = kReportSize - 1;

// Turns the fuzz bytes into the gateway's answers in order. A trailing piece shorter than a chunk
// is never handed out: 150 bytes give two answers, and the last 22 bytes are dropped in favour of
// the filler report.
class AnswerScript {
  public:
    AnswerScript(const std::uint8_t* data, std::size_t size) : data_(data, data + size) {}
    Report Next() {
        // offset_ is advanced under the lock, so concurrent calls each take a different chunk and
        // none is handed out twice.
        std::lock_guard<std::mutex> lock(mutex_);
        // Byte 0, the report id, stays zero, as do the bytes after the filler code.
        Report report{};
        if (offset_ + kAnswerBytes <= data_.size()) {
            std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(offset_), kAnswerBytes, report.begin() + 1);
            offset_ += kAnswerBytes;
        } else {
            report[1] = 0xEE;  // code 0xEEEE: no conversation waits for it
            report[2] = 0xEE;
        }
        return report;
    }

  private:
    std::mutex mutex_;
    std::vector<std::uint8_t> data_;
    std::size_t offset_ = 0;
};

// Takes every write at once and answers every read at once from the script.
class AnswerDevice : public HidDevice {
  public:
    explicit AnswerDevice(AnswerScript& script) : script_(script) {}
    // The written report is discarded; only a closed device turns writes into kClosed, so the link
    // notices the device is gone.
    HidTransfer Write(const Report&) override { return Closed() ? HidTransfer::kClosed : HidTransfer::kCompleted; }
    // Never blocks: each read is answered at once, which keeps every conversation as fast as its
    // own logic allows.
    HidTransfer Read(Report& report) override {
        if (Closed()) {
            return HidTransfer::kClosed;
        }
        report = script_.Next();
        return HidTransfer::kCompleted;
    }
    void FlushInput() override {}
    // closed_ is set and read under mutex_, so a Close from one thread is seen by reads and writes
    // on others.
    void Close() override {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }

  private:
    bool Closed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_;
    }
    AnswerScript& script_;
    std::mutex mutex_;
    bool closed_ = false;
};

class AnswerEnumerator : public HidEnumerator {
  public:
    explicit AnswerEnumerator(AnswerScript& script) : script_(script) {}
    // Lists one interface with the gateway's vendor and product ids, so discovery always finds a
    // candidate.
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override {
        return std::vector<HidInterfaceInfo>{{"fuzz", kGatewayVendorId, kGatewayProductId, 264, u"KORVAN"}};
    }
    // The path is ignored. Each open gives a fresh device over the same script, so a reopened
    // device goes on from the script's current offset.
    HidOpenResult Open(const std::string&) override {
        return HidOpenResult{std::make_unique<AnswerDevice>(script_), HidOpenError::kNone, 0};
    }

  private:
    AnswerScript& script_;
};

// Bytes vary with their index (byte 0 is 7, byte 1 is 38), so any byte a failed read overwrote
// would show in the comparison.
ConfigImage PatternImage() {
    ConfigImage image;
    for (std::size_t i = 0; i < kImageSize; ++i) {
        image.Data()[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    return image;
}

// Reopens the gateway through the scripted enumerator and holds a LinkOperation for the whole
// conversation. which % 9 picks the conversation: a first byte of 0x0A gives 10 % 9 = 1, the
// configuration write.
void RunConversation(std::uint8_t which, ReportLink& link, HidEnumerator& enumerator) {
    std::ostringstream quiet;
    const DiscoveryStreams streams{&quiet, &quiet};
    FUZZ_CHECK(ReopenGateway(link, enumerator, streams).found);
    LinkOperation operation(link);
    switch (which % 9) {
        case 0: {
            const ConfigImage before = PatternImage();
            ConfigImage image = before;
            const ReadResult result = ReadConfiguration(link, image);
            if (result.outcome != ReadOutcome::kRead) {
                // A read that did not complete must leave every byte of the caller's image
                // untouched.
                FUZZ_CHECK(std::ranges::equal(image.Data(), before.Data()));
            } else {
                // A completed read must have taken exactly kPacketCount packets, no more and no
                // fewer.
                FUZZ_CHECK(result.expectedIndex == kPacketCount);
            }
            break;
        }
        case 1: {
            const WriteResult result = WriteConfiguration(link, PatternImage());
            // Even on garbage answers the reported packet index stays below kPacketCount, and the
            // acknowledgement count never exceeds six.
            FUZZ_CHECK(result.packet < kPacketCount);
            FUZZ_CHECK(result.acknowledgement <= 6);
            break;
        }
        case 2: {
            const PasswordChangeOutcome outcome = ChangePassword(link, u"old", u"new");
            // The link may report kChanged only while its session is marked authorized.
            FUZZ_CHECK(outcome != PasswordChangeOutcome::kChanged || link.SessionAuthorized());
            break;
        }
        case 3: {
            // The image is one block plus 100 bytes, so the upload buffer holds two whole blocks.
            std::vector<std::uint8_t> file(kFirmwareFileHeaderSize + kFirmwareBlockSize + 100, 0x5A);
            FirmwareImage image;
            FUZZ_CHECK(BuildFirmwareImage(file, image) == FirmwareFileOutcome::kRead);
            if (StartFirmwareUpload(link, image).outcome == FirmwareStartOutcome::kAccepted) {
                UploadControl control;
                const UploadResult result = UploadFirmware(link, image, control);
                // A completed upload has no number; a refusal may carry any number, 0 included.
                FUZZ_CHECK(!result.completed || result.number == 0);
                // No more packets may go out than the two blocks hold.
                FUZZ_CHECK(control.PacketsSent() <= image.Blocks() * kFirmwarePacketsPerBlock);
            }
            break;
        }
        case 4:
            if (RequestSimSignOff(link) == SimSignOffOutcome::kAccepted) {
                // Polls at most four times and stops early once the report is no longer pending.
                // The card-changed report is sent whether or not a result came.
                for (int poll = 0; poll < 4; ++poll) {
                    AwaitSimReport(link);
                    if (PollSimReport(link) != SimReport::kPending) {
                        break;
                    }
                }
                SendSimCardChanged(link);
            }
            break;
        case 5: {
            const DiagnosticsResult result = PollDiagnostics(link, enumerator, streams);
            if (result.outcome == DiagnosticsOutcome::kValues) {
                FUZZ_CHECK(result.diagnostics.imei.size() <= kImeiLength);
                FUZZ_CHECK(!result.diagnostics.signalPercent ||
                           (*result.diagnostics.signalPercent >= 0 && *result.diagnostics.signalPercent <= 100));
                (void)DiagnosticsValuesText(result.diagnostics);
                (void)ImeiText(result.diagnostics.imei);
            }
            break;
        }
        case 6: {
            const VersionResult result = QueryGatewayVersion(link);
            FUZZ_CHECK(result.version.name.size() < kReportSize);
            FUZZ_CHECK(result.version.firmwareVersion.size() < kReportSize);
            break;
        }
        case 7:
            if (StartDetectorSearch(link, which % 9 == 7 ? 5 : 1) == SearchSendOutcome::kSent) {
                // Four polls at most. The search is stopped afterwards whether or not a detector
                // was found.
                for (int poll = 0; poll < 4; ++poll) {
                    const SearchPollResult result = PollDetectorSearch(link);
                    if (result.state == SearchPoll::kFound) {
                        // A found detector's address must fit in 24 bits, and its suffix must be 0
                        // or 1.
                        FUZZ_CHECK(result.detector.address <= 0xFFFFFF);
                        FUZZ_CHECK(result.detector.suffix <= 1);
                        break;
                    }
                }
                StopDetectorSearch(link);
            }
            break;
        case 8:
            // The outcome is not checked; only the absence of a crash and the time bound below
            // apply.
            SendTavrelAssignment(link, 9);
            break;
    }
}

}  // namespace
}  // namespace korvan

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvan;
    // With no bytes there is nothing to pick a conversation with.
    if (size == 0) {
        return 0;
    }
    AnswerScript script(data + 1, size - 1);
    AnswerEnumerator enumerator(script);
    // Short time-outs keep each unanswered wait to 20 ms, so even long conversations stay well
    // under the 30 s check.
    constexpr std::chrono::milliseconds kTimeout{20};
    ReportLink link(nullptr, LinkTimeouts{kTimeout, kTimeout});
    link.Start();
    const auto started = std::chrono::steady_clock::now();
    RunConversation(data[0], link, enumerator);
    // Every wait is bounded; even the longest conversation (a firmware upload of two blocks: a few
    // hundred reports) ends far within this.
    FUZZ_CHECK(std::chrono::steady_clock::now() - started < std::chrono::seconds(30));
    // The link is stopped only after the time check, so stopping it does not count against the
    // bound.
    link.Stop();
    return 0;
}
