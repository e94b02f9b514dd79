#pragma once

#include <filesystem>

#include "model/atomic_file.h"
#include "model/config_image.h"

namespace korvan {

enum class FileResult {
    Ok,
    CannotOpen,   // missing or unreadable file, or a target that cannot be created
    NotRegular,   // a folder, a named pipe or a device: refused without waiting on it
    BadSize,      // neither 12,288 nor the legacy 8,192 bytes
    ShortRead,    // fewer bytes arrived than the file's size promised
    WriteFailed,  // a write, flush or the final rename failed; any earlier file is untouched
};

// Reads a .gsm file into `image`. A 12,288-byte file replaces the whole image; an 8,192-byte
// file fills bytes 0..8191 and zeroes the rest. On any failure the image is left as it was.
FileResult LoadGsmFile(const std::filesystem::path& path, ConfigImage& image);

// Writes the image as a 12,288-byte file with WriteFileAtomically, so a failed save never destroys
// or truncates an existing file; `write` replaces the byte writer in tests.
FileResult SaveGsmFile(const std::filesystem::path& path, const ConfigImage& image,
                       const FileWriteFn& write = {});

}  // namespace korvan
