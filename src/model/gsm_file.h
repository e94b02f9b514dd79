#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "model/config_image.h"

namespace korvan {

enum class FileResult {
    Ok,
    CannotOpen,   // missing or unreadable file, or a target that cannot be created
    BadSize,      // neither 12,288 nor the legacy 8,192 bytes
    ShortRead,    // fewer bytes arrived than the file's size promised
    WriteFailed,  // a write, flush or the final rename failed; any earlier file is untouched
};

// Reads a .gsm file into `image`. A 12,288-byte file replaces the whole image; an 8,192-byte
// file fills bytes 0..8191 and zeroes the rest. On any failure the image is left as it was.
FileResult LoadGsmFile(const std::filesystem::path& path, ConfigImage& image);

// How SaveGsmFile writes bytes; tests replace it to make a write fail.
using FileWriteFn = std::function<std::size_t(const void* data, std::size_t size, std::FILE* file)>;

// Writes the image as a 12,288-byte file. The bytes go to a temporary file in the same folder,
// which is flushed and then renamed over the target, so a failed save never destroys or
// truncates an existing file.
FileResult SaveGsmFile(const std::filesystem::path& path, const ConfigImage& image,
                       const FileWriteFn& write = {});

}  // namespace korvan
