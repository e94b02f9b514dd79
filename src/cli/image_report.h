#pragma once

// Readable forms of an image for the command line: the listing of every field, the differences
// between two images, and where each validation problem lies.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/image_fields.h"
#include "model/config_image.h"
#include "model/validation.h"

namespace korvan::cli {

// The section named by its JSON key ("rfInputs"), case-insensitively; nothing for an unknown name.
std::optional<Section> SectionByKey(std::string_view key);

// Every field of the image (or of one section) by name, grouped by section and record, with what a
// code or a bit set means; texts are quoted as in JSON.
std::string ShowImage(const ConfigImage& image, std::optional<Section> only = std::nullopt);

// One line per field whose value differs, "<path>: <a> -> <b>", in image order, then one line per
// run of differing reserved bytes (those of no field). Bytes behind a text's terminator carry no
// meaning and are compared only with `allBytes`; with it, no two different images compare equal.
std::vector<std::string> DiffImages(const ConfigImage& a, const ConfigImage& b, bool allBytes = false);

// The fields a validation problem is about, as JSON paths: ".incomingNumbers[2].number, ...".
std::string ProblemLocation(const ValidationProblem& problem);

}  // namespace korvan::cli
