#pragma once

#include <filesystem>
#include <string>

#include "model/gsm_file.h"
#include "model/validation.h"
#include "text/catalogue_ids.h"

namespace korvan {

// The catalogue message that tells the user which validation rule failed.
TextId ValidationMessage(ValidationRule rule);

// A configuration file that could not be read: "Failed to read configuration file", the file's name
// and the cause, one to a line. `exists` tells a missing file from one that cannot be opened.
std::u16string FileReadFailedText(const std::filesystem::path& file, FileResult result, bool exists);
// The same on one line in UTF-8, the parts separated by ": ", for standard error.
std::string FileReadFailedLine(const std::filesystem::path& file, FileResult result, bool exists);

// A file's name as the user typed it, for a message: a name that is not valid UTF-8 (possible on
// Linux) shows U+FFFD where its bad bytes are, instead of failing.
std::u16string FileNameText(const std::filesystem::path& file);

}  // namespace korvan
