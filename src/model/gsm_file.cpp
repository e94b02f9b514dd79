#include "model/gsm_file.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "model/read_file.h"

namespace korvan {

namespace fs = std::filesystem;

FileResult LoadGsmFile(const fs::path& path, ConfigImage& image) {
    // One byte more than an image tells a larger file without reading all of it.
    const FileBytes file = ReadRegularFile(path, kImageSize);
    switch (file.status) {
        case ReadFileStatus::kOk:
            break;
        case ReadFileStatus::kNotRegular:
            return FileResult::NotRegular;
        case ReadFileStatus::kMissing:
        case ReadFileStatus::kCannotOpen:
            return FileResult::CannotOpen;
        case ReadFileStatus::kReadFailed:
            return FileResult::ShortRead;
    }
    if (file.truncated || (file.bytes.size() != kImageSize && file.bytes.size() != kLegacyImageSize)) {
        return FileResult::BadSize;
    }
    // Read into a staging buffer so that a failed read leaves the image untouched.
    std::array<std::uint8_t, kImageSize> staging{};
    std::copy(file.bytes.begin(), file.bytes.end(), staging.begin());
    image.Replace(staging);
    return FileResult::Ok;
}

FileResult SaveGsmFile(const fs::path& path, const ConfigImage& image, const FileWriteFn& write) {
    switch (WriteFileAtomically(path, image.Data(), write)) {
        case AtomicWriteResult::kOk:
            return FileResult::Ok;
        case AtomicWriteResult::kCannotCreate:
            return FileResult::CannotOpen;
        case AtomicWriteResult::kWriteFailed:
            break;
    }
    return FileResult::WriteFailed;
}

}  // namespace korvan
