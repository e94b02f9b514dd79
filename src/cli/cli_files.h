#pragma once

// Reading images from .gsm and JSON files for the command line, and writing its outputs so that
// nothing half-written is ever left behind.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "model/config_image.h"

namespace korvan::cli {

// What went wrong with a file, as one line without the program's name: "a.gsm: ...".
using FileError = std::string;

// Reads a configuration: a path ending in ".json" (any case) holds the JSON form, any other path a
// .gsm file (12,288 bytes, or 8,192 for a legacy file). "-" reads the JSON form from `in`. The
// image is changed only on success.
std::optional<FileError> LoadImageFile(const std::string& path, std::istream& in, ConfigImage& image);
// The same, always as the JSON form whatever the name.
std::optional<FileError> LoadJsonFile(const std::string& path, std::istream& in, ConfigImage& image);

// Writes the image as a .gsm file, atomically (a failed write leaves any earlier file as it was).
std::optional<FileError> SaveImageFile(const std::string& path, const ConfigImage& image);
// Writes text to a file atomically.
std::optional<FileError> SaveTextFile(const std::string& path, std::string_view text);

// A path as the command line gives it: UTF-8 on every system (on Windows the program's arguments
// are converted to UTF-8 from the wide command line, so no name is lost to the code page).
std::filesystem::path FilePath(const std::string& utf8);

// Whether a path names the JSON form.
bool IsJsonPath(const std::string& path);

}  // namespace korvan::cli
