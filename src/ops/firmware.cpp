#include "ops/firmware.h"

#include <algorithm>
#include <array>
#include <new>
#include <system_error>

#include "model/read_file.h"

namespace korvan {

namespace {

// Checks the size of an image and pads it into whole blocks. `bytes` holds the image; it becomes
// the buffer.
FirmwareFileOutcome Finish(const std::array<std::uint8_t, kFirmwareFileHeaderSize>& header,
                           std::vector<std::uint8_t>&& bytes, FirmwareImage& image) {
    const std::size_t size = bytes.size();
    if (size == 0) {
        return FirmwareFileOutcome::kEmptyImage;
    }
    if (size > kFirmwareMaxImageSize) {
        return FirmwareFileOutcome::kTooLarge;
    }
    const std::size_t blocks = (size + kFirmwareBlockSize - 1) / kFirmwareBlockSize;
    try {
        bytes.resize(blocks * kFirmwareBlockSize, 0xFF);
    } catch (const std::bad_alloc&) {
        return FirmwareFileOutcome::kOutOfMemory;
    }
    image.header = header;
    image.buffer = std::move(bytes);
    image.imageSize = size;
    return FirmwareFileOutcome::kRead;
}

void PutChecksum(TxReport& tx, std::size_t payloadByte, std::uint16_t checksum) {
    tx[kPayloadOffset + payloadByte] = static_cast<std::uint8_t>(checksum >> 8);
    tx[kPayloadOffset + payloadByte + 1] = static_cast<std::uint8_t>(checksum & 0xFF);
}

}  // namespace

namespace {

// Eight steps of the checksum register at once. Within a byte the bits shifted in at the bottom
// never reach bit 15, so the bits that fall out, and with them what is folded in, depend only on
// the register's high byte: the table holds that fold for each high byte.
constexpr std::array<std::uint16_t, 256> MakeFoldTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned high = 0; high < 256; ++high) {
        std::uint16_t reg = static_cast<std::uint16_t>(high << 8);
        for (int bit = 0; bit < 8; ++bit) {
            const bool carry = (reg & 0x8000) != 0;
            reg = static_cast<std::uint16_t>(reg << 1);
            if (carry) {
                reg ^= 0x1083;
            }
        }
        table[high] = reg;
    }
    return table;
}

// A byte's bits in the order they are shifted in: the least significant lands highest.
constexpr std::array<std::uint8_t, 256> MakeReversedBytes() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned reversed = 0;
        for (int bit = 0; bit < 8; ++bit) {
            reversed |= ((byte >> bit) & 1U) << (7 - bit);
        }
        table[byte] = static_cast<std::uint8_t>(reversed);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kFold = MakeFoldTable();
constexpr std::array<std::uint8_t, 256> kReversed = MakeReversedBytes();

}  // namespace

std::uint16_t FirmwareChecksum(std::span<const std::uint8_t> bytes, std::uint16_t reg) {
    // Byte at a time: the upload computes this for every block and the whole image while the
    // gateway waits, so the bit-by-bit loop (eight times slower) showed in the upload's time.
    for (const std::uint8_t byte : bytes) {
        reg = static_cast<std::uint16_t>((reg << 8) ^ kReversed[byte] ^ kFold[reg >> 8]);
    }
    return reg;
}

FirmwareFileOutcome BuildFirmwareImage(std::span<const std::uint8_t> file, FirmwareImage& image) {
    if (file.size() < kFirmwareFileHeaderSize) {
        return FirmwareFileOutcome::kTooShort;
    }
    if (file.size() - kFirmwareFileHeaderSize > kFirmwareMaxImageSize) {
        return FirmwareFileOutcome::kTooLarge;  // decided before anything is copied
    }
    std::array<std::uint8_t, kFirmwareFileHeaderSize> header{};
    std::copy_n(file.begin(), kFirmwareFileHeaderSize, header.begin());
    std::vector<std::uint8_t> bytes;
    try {
        bytes.assign(file.begin() + kFirmwareFileHeaderSize, file.end());
    } catch (const std::bad_alloc&) {
        return FirmwareFileOutcome::kOutOfMemory;
    }
    return Finish(header, std::move(bytes), image);
}

FirmwareFileOutcome ReadFirmwareFile(const std::filesystem::path& path, FirmwareImage& image) {
    // One byte more than the largest file tells a file that is too large, without reading it all;
    // a folder, a named pipe or a device is refused without waiting on it.
    const FileBytes file = ReadRegularFile(path, kFirmwareFileHeaderSize + kFirmwareMaxImageSize);
    switch (file.status) {
        case ReadFileStatus::kOk:
            break;
        case ReadFileStatus::kReadFailed:
            return FirmwareFileOutcome::kReadFailed;
        case ReadFileStatus::kMissing:
        case ReadFileStatus::kNotRegular:
        case ReadFileStatus::kCannotOpen:
            return FirmwareFileOutcome::kCannotOpen;
    }
    if (file.truncated) {
        return FirmwareFileOutcome::kTooLarge;
    }
    return BuildFirmwareImage(file.bytes, image);
}

void PutFirmwareStart(TxReport& report, const FirmwareImage& image) {
    report[1] = 0;
    report[kCommandByte] = kFirmwareCommand;
    report[kPayloadOffset] = kFirmwareStartStep;
    report[kPayloadOffset + 1] = static_cast<std::uint8_t>(image.Blocks() & 0xFF);
    report[kPayloadOffset + 2] = static_cast<std::uint8_t>(kFirmwarePacketSize);
    std::copy(image.header.begin(), image.header.end(), report.begin() + kFirmwareHeaderOffset);
}

FirmwareStartResult StartFirmwareUpload(ReportLink& link, const FirmwareImage& image) {
    PutFirmwareStart(link.Tx(), image);
    link.FlushInput();
    switch (link.Exchange()) {
        case ExchangeResult::kAnswered:
            break;
        case ExchangeResult::kNotSent:
            return {FirmwareStartOutcome::kNotSent, 0};
        case ExchangeResult::kNoAnswer:
            return {FirmwareStartOutcome::kNoAnswer, 0};
        case ExchangeResult::kStopped:
            return {FirmwareStartOutcome::kStopped, 0};
    }
    const LinkAnswer answer = link.Answer();
    if (answer.code == kPasswordStatusCode && answer.Payload(0) == kAnswerRefused) {
        link.SetSessionAuthorized(false);
        return {FirmwareStartOutcome::kWrongPassword, 0};
    }
    if (answer.code == kFirmwareCommand && answer.Payload(0) == kAnswerAccepted) {
        return {FirmwareStartOutcome::kAccepted, 0};
    }
    if (answer.code == kFirmwareCommand && answer.Payload(0) == kAnswerRefused) {
        return {FirmwareStartOutcome::kRefused, answer.Payload(1)};
    }
    return {FirmwareStartOutcome::kUnexpectedAnswer, 255};
}

int UploadPercent(std::uint32_t packets, std::size_t blocks) {
    if (blocks == 0) {
        return 100;
    }
    const std::uint64_t percent =
        static_cast<std::uint64_t>(packets) * 100 / (static_cast<std::uint64_t>(blocks) * kFirmwarePacketsPerBlock);
    return static_cast<int>(std::min<std::uint64_t>(percent, 100));
}

std::uint64_t UploadControl::ReportsHanded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handed_;
}

void UploadControl::Cancel(ReportLink& link) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    link.RequestStop();  // a wait in progress ends now, not at its time-out
}

bool UploadControl::Cancelled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

bool UploadControl::HandOver(ReportLink& link) {
    // Held across StartRequest, so a Cancel() that has returned cannot be followed by a report.
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_) {
        return false;
    }
    link.StartRequest();
    ++handed_;
    return true;
}

UploadResult UploadFirmware(ReportLink& link, const FirmwareImage& image, UploadControl& control) {
    // Every failure below is reported as a cancel when the user asked for one: the wait that failed
    // was ended by the cancel, not by the gateway.
    const auto fail = [&](UploadFailure failure) {
        return UploadResult::Failed(control.Cancelled() ? kUploadCancelled : failure);
    };
    const auto refused = [&](const LinkAnswer& answer) {
        return control.Cancelled() ? UploadResult::Failed(kUploadCancelled) : UploadResult::Refused(answer.Payload(1));
    };
    const auto awaitAnswer = [&](LinkAnswer& answer) {
        if (control.Cancelled()) {
            return false;
        }
        link.RequestReply();
        if (!link.WaitReply()) {
            return false;
        }
        answer = link.Answer();
        return true;
    };

    TxReport& tx = link.Tx();
    tx[1] = 0;
    tx[kCommandByte] = kFirmwareCommand;
    tx[kPayloadOffset] = kFirmwareDataStep;
    const std::size_t blocks = image.Blocks();
    // The final report's checksum over the whole image, built up block by block while the gateway
    // answers, so that no computation stands between its last answer and the final report.
    std::uint16_t wholeChecksum = kFirmwareChecksumStart;
    std::size_t block = 0;
    while (block < blocks) {
        const std::span<const std::uint8_t> data = image.Block(block);
        tx[kPayloadOffset + 1] = static_cast<std::uint8_t>(block & 0xFF);
        PutChecksum(tx, 3, FirmwareChecksum(data));
        for (std::size_t packet = 0; packet < kFirmwarePacketsPerBlock; ++packet) {
            tx[kPayloadOffset + 2] = static_cast<std::uint8_t>(packet);
            std::copy_n(data.begin() + packet * kFirmwarePacketSize, kFirmwarePacketSize, tx.begin() + kFirmwareDataOffset);
            if (!control.HandOver(link)) {
                return UploadResult::Failed(kUploadCancelled);
            }
            if (!link.WaitSent()) {
                link.CancelSend();
                return fail(kUploadDataNotSent);
            }
            control.PacketWritten();
        }
        wholeChecksum = FirmwareChecksum(data, wholeChecksum);

        LinkAnswer answer;
        if (!awaitAnswer(answer)) {
            return fail(kUploadNoFirstAnswer);
        }
        if (answer.code != kFirmwareCommand) {
            return fail(kUploadFirstAnswerCode);
        }
        if (answer.Payload(0) == kAnswerRefused) {
            return refused(answer);
        }
        if (answer.Payload(0) != kAnswerAccepted) {
            return fail(kUploadFirstAnswerKind);
        }
        if (answer.Payload(1) != block) {
            return fail(kUploadFirstAnswerBlock);
        }

        if (!awaitAnswer(answer)) {
            return fail(kUploadNoSecondAnswer);
        }
        if (answer.code != kFirmwareCommand) {
            return fail(kUploadSecondAnswerCode);
        }
        if (answer.Payload(0) == kAnswerRefused) {
            return refused(answer);
        }
        if (answer.Payload(0) != kAnswerNextBlock) {
            return fail(kUploadSecondAnswerKind);
        }
        if (answer.Payload(1) != block + 1) {
            return fail(kUploadSecondAnswerBlock);
        }
        block = answer.Payload(1);
    }

    tx[1] = 0;
    tx[kCommandByte] = kFirmwareCommand;
    tx[kPayloadOffset] = kFirmwareFinalStep;
    PutChecksum(tx, 1, wholeChecksum);
    if (!control.HandOver(link)) {
        return UploadResult::Failed(kUploadCancelled);
    }
    if (!link.WaitSent()) {
        link.CancelSend();
        return fail(kUploadFinalNotSent);
    }
    LinkAnswer answer;
    if (!awaitAnswer(answer)) {
        return fail(kUploadNoFinalAnswer);
    }
    if (answer.code != kFirmwareCommand) {
        return fail(kUploadFinalAnswerCode);
    }
    if (answer.Payload(0) == kAnswerAccepted) {
        return UploadResult::Completed();  // the gateway has the image, whatever the user did since
    }
    if (answer.Payload(0) == kAnswerRefused) {
        return refused(answer);
    }
    return fail(kUploadFinalAnswerKind);
}

UploadThread::UploadThread(ReportLink& link, const FirmwareImage& image)
    : link_(link), blocks_(image.Blocks()) {
    thread_ = std::thread([this, &image] {
        result_ = UploadFirmware(link_, image, control_);
        finished_.store(true, std::memory_order_release);
    });
}

UploadThread::~UploadThread() {
    if (thread_.joinable()) {
        Cancel();
        thread_.join();
    }
}

UploadResult UploadThread::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
    return result_;
}

}  // namespace korvan
