#include "model/gsm_file.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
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

// A name beside the target that no other save uses at the same time.
fs::path TemporaryNameFor(const fs::path& target) {
    static std::mt19937_64 rng{std::random_device{}()};
    fs::path tmp = target;
    tmp += ".tmp" + std::to_string(rng() % 1000000000ull);
    return tmp;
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
    const fs::path tmp = TemporaryNameFor(path);
    FilePtr file = OpenFile(tmp, "wb");
    if (!file) {
        return FileResult::CannotOpen;
    }
    const auto bytes = image.Data();
    const std::size_t written = write ? write(bytes.data(), bytes.size(), file.get())
                                      : std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
    const bool closed = std::fclose(file.release()) == 0;
    std::error_code ec;
    if (written != bytes.size() || !flushed || !closed) {
        fs::remove(tmp, ec);
        return FileResult::WriteFailed;
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return FileResult::WriteFailed;
    }
    return FileResult::Ok;
}

}  // namespace korvan
