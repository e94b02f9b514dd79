// Firmware files: any bytes either are refused with a reason or give an upload buffer of whole
// blocks that holds the file's image followed by 0xFF, with the header kept apart unchanged.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "ops/firmware.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvan;
    const std::span<const std::uint8_t> file(data, size);
    FirmwareImage image;
    const FirmwareFileOutcome outcome = BuildFirmwareImage(file, image);
    if (size < kFirmwareFileHeaderSize) {
        FUZZ_CHECK(outcome == FirmwareFileOutcome::kTooShort);
    } else if (size == kFirmwareFileHeaderSize) {
        FUZZ_CHECK(outcome == FirmwareFileOutcome::kEmptyImage);
    } else if (size - kFirmwareFileHeaderSize > kFirmwareMaxImageSize) {
        FUZZ_CHECK(outcome == FirmwareFileOutcome::kTooLarge);
    } else {
        FUZZ_CHECK(outcome == FirmwareFileOutcome::kRead);
    }
    if (outcome != FirmwareFileOutcome::kRead) {
        FUZZ_CHECK(image.buffer.empty());
        return 0;
    }
    const std::size_t imageSize = size - kFirmwareFileHeaderSize;
    FUZZ_CHECK(image.imageSize == imageSize);
    FUZZ_CHECK(image.buffer.size() % kFirmwareBlockSize == 0);
    FUZZ_CHECK(image.Blocks() >= 1 && image.Blocks() <= kFirmwareMaxBlocks);
    FUZZ_CHECK(image.buffer.size() - imageSize < kFirmwareBlockSize);
    FUZZ_CHECK(std::equal(image.header.begin(), image.header.end(), data));
    FUZZ_CHECK(std::equal(image.buffer.begin(), image.buffer.begin() + static_cast<std::ptrdiff_t>(imageSize),
                          data + kFirmwareFileHeaderSize));
    FUZZ_CHECK(std::all_of(image.buffer.begin() + static_cast<std::ptrdiff_t>(imageSize), image.buffer.end(),
                           [](std::uint8_t b) { return b == 0xFF; }));
    // The start request announces the blocks and carries the header.
    TxReport report{};
    PutFirmwareStart(report, image);
    FUZZ_CHECK(report[kPayloadOffset + 1] == image.Blocks());
    FUZZ_CHECK(std::equal(image.header.begin(), image.header.end(), report.begin() + kPayloadOffset + 3));
    return 0;
}
