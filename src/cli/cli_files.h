#pragma once

// Reading images from .gsm and JSON files for the command line, and writing its outputs so that
// nothing half-written is ever left behind.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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

// Reads a patch for "apply" (any name; "-" reads standard input) and parses it; the patch is
// checked when it is applied.
std::optional<FileError> LoadPatchText(const std::string& path, std::istream& in, nlohmann::ordered_json& patch);

// Writes the image as a .gsm file, atomically (a failed write leaves any earlier file as it was).
std::optional<FileError> SaveImageFile(const std::string& path, const ConfigImage& image);
// Writes text to a file atomically.
std::optional<FileError> SaveTextFile(const std::string& path, std::string_view text);

// What an output holds: the configuration image (.gsm) or its JSON form.
enum class OutputForm { kImage, kJson };

// The form of a command that goes by the output's name (new, read): the JSON form for a name ending
// in ".json" and for "-" (standard output, where text is what a reader expects), the image otherwise.
OutputForm FormByName(const std::string& path);
// Refuses an output name whose extension says the other form: an image into "x.json", JSON into
// "x.gsm" (any case). Other names, and "-", are taken.
std::optional<FileError> CheckOutputName(const std::string& path, OutputForm form);
// Writes the image in `form`: to a file atomically, or for "-" to `out` (standard output), where a
// binary image is refused when `outIsTerminal`.
std::optional<FileError> WriteOutput(const std::string& path, OutputForm form, const ConfigImage& image,
                                     std::ostream& out, bool outIsTerminal);

// A path as the command line gives it: UTF-8 on every system (on Windows the program's arguments
// are converted to UTF-8 from the wide command line, so no name is lost to the code page).
std::filesystem::path FilePath(const std::string& utf8);

// Whether a path names the JSON form.
bool IsJsonPath(const std::string& path);

}  // namespace korvan::cli
