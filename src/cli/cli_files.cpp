/*
 * Reads configurations and patches from named files or standard input, and writes outputs to files
 * or standard output, turning every failure into one line that starts with the path. Paths are
 * taken as UTF-8 through FilePath. JSON text passes through ReadText, which caps it at 16 MiB,
 * before ImportImageText or ParseDocument. Other names go to LoadGsmFile, whose result codes
 * become messages. The form of a path is decided by its extension in IsJsonPath, FormByName and
 * CheckOutputName. Named outputs go through SaveGsmFile or WriteFileAtomically, and "-" goes to
 * the given stream.
 */
#include "cli/cli_files.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>
#include <span>
#include <system_error>

#include "formats/image_json.h"
#include "model/atomic_file.h"
#include "model/gsm_file.h"
#include "model/read_file.h"

namespace korvan::cli {

std::filesystem::path FilePath(const std::string& utf8) {
    // Building from a u8string makes the bytes be read as UTF-8 rather than in the system's narrow
    // encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

namespace fs = std::filesystem;

namespace {

// A JSON file larger than this is not a configuration (an exported one is about 100 KB).
constexpr std::uintmax_t kJsonSizeLimit = 16u * 1024 * 1024;

// Why a user-named file could not be read, as the end of "a.json: ...".
std::string ReadProblem(ReadFileStatus status) {
    switch (status) {
        case ReadFileStatus::kMissing:
            return "no such file";
        case ReadFileStatus::kNotRegular:
            return "not a regular file (a folder, a named pipe or a device)";
        case ReadFileStatus::kCannotOpen:
            return "cannot be opened for reading";
        case ReadFileStatus::kReadFailed:
        // kReadFailed and kOk fall through to the generic "read failed" below.
        case ReadFileStatus::kOk:
            break;
    }
    return "read failed";
}

std::optional<FileError> ReadText(const std::string& path, std::istream& in, std::string& text) {
    if (path == "-") {
        // Standard input has no size to look at first: at most one byte more than the limit is taken.
        text.assign(kJsonSizeLimit + 1, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // The text shrinks to what was actually read; hitting end of input is not an error here,
        // and only bad() is.
        text.resize(static_cast<std::size_t>(in.gcount()));
        if (in.bad()) {
            return std::string("standard input: read failed");
        }
        // Asking for limit+1 bytes shows an oversized input: getting more than the limit means the
        // input was too long.
        if (text.size() > kJsonSizeLimit) {
            return std::string("standard input: too large for a configuration in JSON form");
        }
        return std::nullopt;
    }
    // ReadRegularFile stops at the limit and sets `truncated` when the file holds more.
    const FileBytes file = ReadRegularFile(FilePath(path), kJsonSizeLimit);
    if (file.status != ReadFileStatus::kOk) {
        return path + ": " + ReadProblem(file.status);
    }
    if (file.truncated) {
        return path + ": too large for a configuration in JSON form";
    }
    text.assign(file.bytes.begin(), file.bytes.end());
    return std::nullopt;
}

}  // namespace

namespace {

// The extension in lower case, as UTF-8: a name the system's code page cannot spell must not fail
// the conversion.
std::string LowerExtension(const std::string& path) {
    // extension() keeps the dot, so "A.JSON" gives ".JSON" and then ".json".
    const std::u8string ext = FilePath(path).extension().u8string();
    std::string lower(ext.size(), '\0');
    std::transform(ext.begin(), ext.end(), lower.begin(), [](char8_t c) {
        // Only ASCII letters are folded, so the bytes of multibyte UTF-8 sequences are left as
        // they are.
        return static_cast<char>(c >= u8'A' && c <= u8'Z' ? c - u8'A' + u8'a' : c);
    });
    return lower;
}

}  // namespace

bool IsJsonPath(const std::string& path) {
    // "-" counts as JSON because standard input is only ever read in the JSON form.
    return path == "-" || LowerExtension(path) == ".json";
}

OutputForm FormByName(const std::string& path) {
    return IsJsonPath(path) ? OutputForm::kJson : OutputForm::kImage;
}

std::optional<FileError> CheckOutputName(const std::string& path, OutputForm form) {
    if (path == "-") {
        return std::nullopt;
    }
    // For example, an image bound for "out.JSON" is refused, while "out.bin" or a name with no
    // extension is accepted.
    const std::string ext = LowerExtension(path);
    if (form == OutputForm::kImage && ext == ".json") {
        return path + ": this command writes a .gsm configuration image, and a name ending in .json is for "
                      "the JSON form; give the output a name ending in .gsm (\"korvan-cli export\" writes JSON)";
    }
    if (form == OutputForm::kJson && ext == ".gsm") {
        return path + ": this command writes the JSON form, and a name ending in .gsm is for the configuration "
                      "image; give the output a name ending in .json (\"korvan-cli import\" writes a .gsm file)";
    }
    return std::nullopt;
}

std::optional<FileError> WriteOutput(const std::string& path, OutputForm form, const ConfigImage& image,
                                     std::ostream& out, bool outIsTerminal) {
    if (path != "-") {
        // Named files never reach `out`; JSON is serialised with ExportImageText before it is
        // saved.
        return form == OutputForm::kJson ? SaveTextFile(path, ExportImageText(image)) : SaveImageFile(path, image);
    }
    if (form == OutputForm::kJson) {
        out << ExportImageText(image);
        return std::nullopt;
    }
    if (outIsTerminal) {
        return std::string("standard output is a terminal, and a .gsm image is binary: redirect it to a file "
                           "(> FILE.gsm) or a program, or name the file with -o FILE.gsm");
    }
    // The image's raw bytes go out unchanged.
    out.write(reinterpret_cast<const char*>(image.Data().data()), static_cast<std::streamsize>(image.Data().size()));
    return std::nullopt;
}

std::optional<FileError> LoadJsonFile(const std::string& path, std::istream& in, ConfigImage& image) {
    std::string text;
    // ReadText's messages already carry the path or "standard input".
    if (auto e = ReadText(path, in, text)) {
        return e;
    }
    if (auto e = ImportImageText(text, image)) {
        return (path == "-" ? std::string("standard input") : path) + ": " + e->Text();
    }
    return std::nullopt;
}

std::optional<FileError> LoadPatchText(const std::string& path, std::istream& in, Json& patch) {
    std::string text;
    if (auto e = ReadText(path, in, text)) {
        return e;
    }
    if (auto e = ParseDocument(text, patch)) {
        return (path == "-" ? std::string("standard input") : path) + ": " + e->Text();
    }
    return std::nullopt;
}

std::optional<FileError> LoadImageFile(const std::string& path, std::istream& in, ConfigImage& image) {
    // The choice is made by name alone, so "-" is always parsed as JSON.
    if (IsJsonPath(path)) {
        return LoadJsonFile(path, in, image);
    }
    switch (LoadGsmFile(FilePath(path), image)) {
        case FileResult::Ok:
            return std::nullopt;
        case FileResult::NotRegular:
            return path + ": " + ReadProblem(ReadFileStatus::kNotRegular);
        case FileResult::CannotOpen: {
            // LoadGsmFile does not say why opening failed, so the file's existence is checked
            // afterwards. The error_code overload reports problems through `ec` instead of
            // throwing.
            std::error_code ec;
            return path + ": " + (fs::exists(FilePath(path), ec) ? "cannot be opened for reading" : "no such file");
        }
        case FileResult::BadSize: {
            std::error_code ec;
            return path + ": not a configuration file (" + std::to_string(fs::file_size(FilePath(path), ec)) +
                   " bytes; a .gsm file has 12288, or 8192 for an older one)";
        }
        // These two codes get the generic "read failed" below.
        case FileResult::ShortRead:
        case FileResult::WriteFailed:
            break;
    }
    return path + ": read failed";
}

std::optional<FileError> SaveImageFile(const std::string& path, const ConfigImage& image) {
    // Every result other than Ok gives the same message.
    if (SaveGsmFile(FilePath(path), image) != FileResult::Ok) {
        return path + ": cannot be written (an existing file is left as it was)";
    }
    return std::nullopt;
}

std::optional<FileError> SaveTextFile(const std::string& path, std::string_view text) {
    // The text's characters are viewed as bytes in place, with no copy.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (WriteFileAtomically(FilePath(path), bytes) != AtomicWriteResult::kOk) {
        return path + ": cannot be written (an existing file is left as it was)";
    }
    return std::nullopt;
}

}  // namespace korvan::cli
