#pragma once

// Firmware upgrade (command 9): reading a .bin file into the upload buffer, the start request that
// announces the image, and the upload itself, which runs on a thread of its own while a progress
// window watches it.
//
// A firmware file is a 34-byte header, passed to the gateway unchanged, followed by the image. The
// image travels in blocks of 4096 bytes (the last one padded with 0xFF), 32 bytes per report, each
// block guarded by its checksum; a final request carries the checksum of the whole buffer.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "link/report_link.h"

namespace korvan {

// The gateway's 16-bit checksum of a block and of the whole buffer: register 0x0001; per byte, bits
// from the least significant up, each shifted in at bit 0, with 0x1083 folded in whenever a one
// falls out of bit 15. No final step. `start` continues a checksum over the bytes that came before:
// FirmwareChecksum(b, FirmwareChecksum(a)) is the checksum of a followed by b.
inline constexpr std::uint16_t kFirmwareChecksumStart = 0x0001;
std::uint16_t FirmwareChecksum(std::span<const std::uint8_t> bytes, std::uint16_t start = kFirmwareChecksumStart);

// A firmware file ready for upload.
struct FirmwareImage {
    std::array<std::uint8_t, kFirmwareFileHeaderSize> header{};
    std::vector<std::uint8_t> buffer;  // the image padded with 0xFF to whole blocks
    std::size_t imageSize = 0;         // bytes of the file after the header

    std::size_t Blocks() const { return buffer.size() / kFirmwareBlockSize; }
    std::span<const std::uint8_t> Block(std::size_t block) const {
        return std::span<const std::uint8_t>(buffer).subspan(block * kFirmwareBlockSize, kFirmwareBlockSize);
    }
};

enum class FirmwareFileOutcome {
    kRead,
    kCannotOpen,   // missing, unreadable, or not a regular file
    kTooShort,     // shorter than the 34-byte header
    kEmptyImage,   // a header and nothing after it: nothing to install
    kTooLarge,     // more than 255 blocks (34 + 1,044,480 bytes): the upload could never complete
    kReadFailed,   // the file ended early or could not be read in full
    kOutOfMemory,  // the upload buffer could not be allocated
};

// Builds the upload buffer from the bytes of a whole file. `image` is replaced only on kRead.
FirmwareFileOutcome BuildFirmwareImage(std::span<const std::uint8_t> file, FirmwareImage& image);
// Reads a .bin file. Larger files than any image are refused without reading them whole. `image`
// is replaced only on kRead.
FirmwareFileOutcome ReadFirmwareFile(const std::filesystem::path& path, FirmwareImage& image);

// Puts the start request (payload 1, block count, 32 bytes per report, the file's header) into the
// output report. The bytes after the header keep what earlier requests left there.
void PutFirmwareStart(TxReport& report, const FirmwareImage& image);

enum class FirmwareStartOutcome {
    kAccepted,          // 9 / 0xFE: the upload may begin
    kNotSent,           // the start request was not taken within the time-out
    kNoAnswer,          // no answer within the time-out
    kWrongPassword,     // 5 / 0xFF: the session is locked
    kRefused,           // 9 / 0xFF / number
    kUnexpectedAnswer,  // anything else; reported with the number 255
    kStopped,           // RequestStop() ended a wait
};

struct FirmwareStartResult {
    FirmwareStartOutcome outcome = FirmwareStartOutcome::kNotSent;
    std::int32_t number = 0;  // kRefused: the gateway's error number; kUnexpectedAnswer: 255
};

// Flushes the input queue, then sends the start request to the open gateway and evaluates its
// answer. Only the wrong-password answer changes SessionAuthorized (it clears it).
FirmwareStartResult StartFirmwareUpload(ReportLink& link, const FirmwareImage& image);

// The numbers an upload ends with besides the gateway's own error numbers (0-255).
enum UploadFailure : std::int32_t {
    kUploadDataNotSent = 2500,          // a data report was not taken within the time-out
    kUploadNoFirstAnswer = 2510,        // no first answer after a block
    kUploadFirstAnswerCode = 2520,      // first answer after a block: code not 9
    kUploadFirstAnswerKind = 2530,      // first answer: payload byte 0 neither 0xFE nor 0xFF
    kUploadNoSecondAnswer = 2540,       // no second answer after a block
    kUploadSecondAnswerCode = 2550,     // second answer: code not 9
    kUploadSecondAnswerKind = 2560,     // second answer: payload byte 0 neither 0xFD nor 0xFF
    kUploadFirstAnswerBlock = 2570,     // first answer names another block than the one sent
    kUploadSecondAnswerBlock = 2580,    // second answer names another block than the next one
    kUploadFinalNotSent = 2590,         // the final request was not taken within the time-out
    kUploadNoFinalAnswer = 2600,        // no answer to the final request
    kUploadFinalAnswerCode = 2610,      // answer to the final request: code not 9
    kUploadFinalAnswerKind = 2620,      // answer to the final request: payload byte 0 neither 0xFE nor 0xFF
    kUploadCancelled = 2630,            // the user cancelled or closed the progress window
};

// How an upload ended. Only `completed` means the gateway accepted the image; a refusal carries the
// gateway's error number, which may be 0 and is still a failure.
struct UploadResult {
    bool completed = false;
    std::int32_t number = 0;  // 0 when completed; else the gateway's error number or an UploadFailure

    static UploadResult Completed() { return {true, 0}; }
    static UploadResult Refused(std::uint8_t error) { return {false, error}; }
    static UploadResult Failed(UploadFailure failure) { return {false, failure}; }
    friend bool operator==(const UploadResult&, const UploadResult&) = default;
};

// Percentage of the image sent when `packets` data reports of an image of `blocks` blocks have been
// written: 0-100, and 100 for an image without blocks.
int UploadPercent(std::uint32_t packets, std::size_t blocks);

// What the upload shares with the window that watches it: its position, published through atomics,
// and the cancel flag. Cancel() may be called from any thread; once it has returned, the upload hands
// no further report to the link.
class UploadControl {
  public:
    // Data reports written so far, over all blocks (block = packets / 128, packet = packets % 128).
    std::uint32_t PacketsSent() const { return packetsSent_.load(std::memory_order_acquire); }
    std::uint32_t Block() const { return PacketsSent() / kFirmwarePacketsPerBlock; }
    std::uint32_t Packet() const { return PacketsSent() % kFirmwarePacketsPerBlock; }
    // Reports the upload has handed to the link (data reports and the final request).
    std::uint64_t ReportsHanded() const;

    void Cancel(ReportLink& link);
    bool Cancelled() const;

    // For the upload: hands the output report to the link unless the upload was cancelled.
    bool HandOver(ReportLink& link);
    void PacketWritten() { packetsSent_.fetch_add(1, std::memory_order_acq_rel); }

  private:
    std::atomic<std::uint32_t> packetsSent_{0};
    mutable std::mutex mutex_;  // orders Cancel() against HandOver()
    bool cancelled_ = false;
    std::uint64_t handed_ = 0;
};

// The upload conversation after an accepted start request: every block's 128 data reports back to
// back, its two answers, then the final request. Runs on the calling thread; UploadThread runs it on
// a thread of its own. A result that arrives after a cancel is still reported if the gateway had
// already accepted the whole image; otherwise a cancelled upload ends with kUploadCancelled.
UploadResult UploadFirmware(ReportLink& link, const FirmwareImage& image, UploadControl& control);

// UploadFirmware on its own thread. The image and the link must outlive it; the destructor cancels
// an upload still running and joins the thread, so nothing is left running.
class UploadThread {
  public:
    UploadThread(ReportLink& link, const FirmwareImage& image);
    ~UploadThread();
    UploadThread(const UploadThread&) = delete;
    UploadThread& operator=(const UploadThread&) = delete;

    // Stops the upload at once: the link's waits end, no further report is handed to the link.
    void Cancel() { control_.Cancel(link_); }
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    // Joins the thread (after Cancel() this is immediate) and returns how the upload ended.
    UploadResult Join();

    int Percent() const { return UploadPercent(control_.PacketsSent(), blocks_); }
    const UploadControl& Control() const { return control_; }

  private:
    ReportLink& link_;
    const std::size_t blocks_;
    UploadControl control_;
    UploadResult result_;  // written by the thread before it sets finished_
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace korvan
