#include "model/gsm_file.h"

#include <array>
#include <cstdint>
#include <memory>
#include <cstdio>
#include <string>
#include <system_error>

namespace korvan {

namespace fs = std::filesystem;

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenFile(const fs::path& path, const char* mode) {
#ifdef _WIN32
    const std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    return FilePtr(_wfopen(path.c_str(), wmode.c_str()));
#else
    return FilePtr(std::fopen(path.c_str(), mode));
#endif
}
}  // namespace

FileResult LoadGsmFile(const fs::path& path, ConfigImage& image) {
    FilePtr file = OpenFile(path, "rb");
    if (!file) {
        return FileResult::CannotOpen;
    }
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return FileResult::CannotOpen;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        return FileResult::CannotOpen;
    }
    if (size != kImageSize && size != kLegacyImageSize) {
        return FileResult::BadSize;
    }
    // Read into a staging buffer so that a short read leaves the image untouched.
    std::array<std::uint8_t, kImageSize> staging{};
    const std::size_t wanted = static_cast<std::size_t>(size);
    if (std::fread(staging.data(), 1, wanted, file.get()) != wanted) {
        return FileResult::ShortRead;
    }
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
