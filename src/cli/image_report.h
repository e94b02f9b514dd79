#pragma once

// Readable forms of an image for the command line, in the terms of the JSON form: the listing of
// every field, the differences between two images, and where each validation problem lies.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/image_json.h"
#include "model/config_image.h"
#include "model/validation.h"

namespace korvan::cli {

// The section named by its JSON key ("rfInputs"), case-insensitively; nothing for an unknown name.
std::optional<Section> SectionByKey(std::string_view key);
// The keys of every section, for a message: "incomingNumbers, outgoingNumbers, ...".
std::string SectionKeys();

// Every field of the image (or of one section) by name, grouped by section and record, with its
// value as the JSON form writes it and, where it helps, the unit or the names of the records it
// refers to.
std::string ShowImage(const ConfigImage& image, std::optional<Section> only = std::nullopt);

// One line per field whose value differs, "<path>: <a> → <b>", in image order, then one line per
// run of differing reserved bytes (those of no field). Bytes behind a text's terminator and the
// dates stored beside times carry no meaning and are compared only with `allBytes`; with it, no two
// different images compare equal.
std::vector<std::string> DiffImages(const ConfigImage& a, const ConfigImage& b, bool allBytes = false);
// The same as one JSON document: {"differences": [{"path", "before", "after"}, ...]}.
Json DiffJson(const ConfigImage& a, const ConfigImage& b, bool allBytes = false);

// Compares two images wherever they came from (files, standard input, the gateway) and writes the
// differences as lines or, with `json`, as one JSON document. True when they differ.
bool ReportDifferences(const ConfigImage& first, const ConfigImage& second, bool allBytes, bool json,
                       std::ostream& out);

// The fields a validation problem is about, as JSON paths: ".incomingNumbers[2].number, ...".
std::string ProblemLocation(const ValidationProblem& problem);

}  // namespace korvan::cli
