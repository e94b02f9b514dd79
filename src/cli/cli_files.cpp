#include "cli/cli_files.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <istream>
#include <iterator>
#include <span>
#include <sstream>
#include <system_error>

#include "cli/image_json.h"
#include "model/atomic_file.h"
#include "model/gsm_file.h"

namespace korvan::cli {

std::filesystem::path FilePath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

namespace fs = std::filesystem;

namespace {

// A JSON file larger than this is not a configuration (an exported one is about 100 KB).
constexpr std::uintmax_t kJsonSizeLimit = 16u * 1024 * 1024;

std::optional<FileError> ReadText(const std::string& path, std::istream& in, std::string& text) {
    if (path == "-") {
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
        return std::nullopt;
    }
    std::error_code ec;
    if (!fs::is_regular_file(FilePath(path), ec)) {
        return path + ": " + (fs::exists(FilePath(path), ec) ? "not a regular file" : "no such file");
    }
    if (fs::file_size(FilePath(path), ec) > kJsonSizeLimit) {
        return path + ": too large for a configuration in JSON form";
    }
    std::ifstream file(FilePath(path), std::ios::binary);
    if (!file) {
        return path + ": cannot be opened for reading";
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return path + ": read failed";
    }
    return std::nullopt;
}

}  // namespace

bool IsJsonPath(const std::string& path) {
    // As UTF-8: a name the system's code page cannot spell must not fail the conversion.
    const std::u8string ext = FilePath(path).extension().u8string();
    std::string lower(ext.size(), '\0');
    std::transform(ext.begin(), ext.end(), lower.begin(), [](char8_t c) {
        return static_cast<char>(c >= u8'A' && c <= u8'Z' ? c - u8'A' + u8'a' : c);
    });
    return path == "-" || lower == ".json";
}

std::optional<FileError> LoadJsonFile(const std::string& path, std::istream& in, ConfigImage& image) {
    std::string text;
    if (auto e = ReadText(path, in, text)) {
        return e;
    }
    if (auto e = ImportImageText(text, image)) {
        return (path == "-" ? std::string("standard input") : path) + ": " + e->Text();
    }
    return std::nullopt;
}

std::optional<FileError> LoadImageFile(const std::string& path, std::istream& in, ConfigImage& image) {
    if (IsJsonPath(path)) {
        return LoadJsonFile(path, in, image);
    }
    std::error_code ec;
    if (fs::is_directory(FilePath(path), ec)) {
        return path + ": not a regular file";
    }
    switch (LoadGsmFile(FilePath(path), image)) {
        case FileResult::Ok:
            return std::nullopt;
        case FileResult::CannotOpen:
            return path + ": " + (fs::exists(FilePath(path), ec) ? "cannot be opened for reading" : "no such file");
        case FileResult::BadSize:
            return path + ": not a configuration file (" + std::to_string(fs::file_size(FilePath(path), ec)) +
                   " bytes; a .gsm file has 12288, or 8192 for an older one)";
        case FileResult::ShortRead:
        case FileResult::WriteFailed:
            break;
    }
    return path + ": read failed";
}

std::optional<FileError> SaveImageFile(const std::string& path, const ConfigImage& image) {
    if (SaveGsmFile(FilePath(path), image) != FileResult::Ok) {
        return path + ": cannot be written (an existing file is left as it was)";
    }
    return std::nullopt;
}

std::optional<FileError> SaveTextFile(const std::string& path, std::string_view text) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (WriteFileAtomically(FilePath(path), bytes) != AtomicWriteResult::kOk) {
        return path + ": cannot be written (an existing file is left as it was)";
    }
    return std::nullopt;
}

}  // namespace korvan::cli
