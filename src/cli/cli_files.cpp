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
    if (!fs::is_regular_file(fs::path(path), ec)) {
        return path + ": " + (fs::exists(fs::path(path), ec) ? "not a regular file" : "no such file");
    }
    if (fs::file_size(fs::path(path), ec) > kJsonSizeLimit) {
        return path + ": too large for a configuration in JSON form";
    }
    std::ifstream file(fs::path(path), std::ios::binary);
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
    const std::string ext = fs::path(path).extension().string();
    std::string lower(ext.size(), '\0');
    std::transform(ext.begin(), ext.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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
    if (fs::is_directory(fs::path(path), ec)) {
        return path + ": not a regular file";
    }
    switch (LoadGsmFile(fs::path(path), image)) {
        case FileResult::Ok:
            return std::nullopt;
        case FileResult::CannotOpen:
            return path + ": " + (fs::exists(fs::path(path), ec) ? "cannot be opened for reading" : "no such file");
        case FileResult::BadSize:
            return path + ": not a configuration file (" + std::to_string(fs::file_size(fs::path(path), ec)) +
                   " bytes; a .gsm file has 12288, or 8192 for an older one)";
        case FileResult::ShortRead:
        case FileResult::WriteFailed:
            break;
    }
    return path + ": read failed";
}

std::optional<FileError> SaveImageFile(const std::string& path, const ConfigImage& image) {
    if (SaveGsmFile(fs::path(path), image) != FileResult::Ok) {
        return path + ": cannot be written (an existing file is left as it was)";
    }
    return std::nullopt;
}

std::optional<FileError> SaveTextFile(const std::string& path, std::string_view text) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (WriteFileAtomically(fs::path(path), bytes) != AtomicWriteResult::kOk) {
        return path + ": cannot be written (an existing file is left as it was)";
    }
    return std::nullopt;
}

}  // namespace korvan::cli
