#pragma once

// The JSON form of a configuration image (docs/json-format.md): every field by name, numbers as
// numbers, texts as text, RF addresses as hexadecimal text, and the bytes that no field shows as
// hexadecimal runs, so that export followed by import gives back every byte of the image.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/image_fields.h"
#include "model/config_image.h"

namespace korvan::cli {

// Members keep the order they were written in, so the output follows the image's layout.
using Json = nlohmann::ordered_json;

inline constexpr std::string_view kJsonFormatName = "korvan-configuration";
inline constexpr int kJsonFormatVersion = 1;
// The longest run of bytes one member of "unmappedBytes" holds.
inline constexpr std::size_t kUnmappedRunBytes = 32;

// What is wrong with a JSON document, and where: `path` names the member as jq would
// (".rfInputs[3].rfAddress"), empty for the document as a whole.
struct JsonError {
    std::string path;
    std::string message;
    std::string Text() const { return path.empty() ? message : path + ": " + message; }
};

Json ExportImage(const ConfigImage& image);
// The exported document as text: two-space indentation and a final line end.
std::string ExportImageText(const ConfigImage& image);

// Reads the JSON form into `image`. Every member must be known and present with the right type and
// range; on an error the image is left as it was.
std::optional<JsonError> ImportImage(const Json& document, ConfigImage& image);
// Parses the text first; a syntax error, a duplicate member or a document that is not UTF-8 is
// reported like any other error.
std::optional<JsonError> ImportImageText(std::string_view text, ConfigImage& image);

// The image with every field's meaningful bytes set to zero (numbers, times, and each text's
// characters with its terminator): what is left are the reserved bytes and whatever lies after a
// text's terminator, the bytes that "unmappedBytes" carries.
ConfigImage UnmappedBytes(const ConfigImage& image);

// The path of a field, as in the JSON form: ".links[2].closeTime[1]", ".serviceSettings.creditCode".
std::string FieldPath(const SectionName& section, std::size_t record, FieldName field);
std::string RecordPath(const SectionName& section, std::size_t record);

// Texts are 8-bit in the image; the JSON form writes each byte as the character of the same code.
std::string Utf8FromLatin1(std::string_view bytes);
// The RF address as the pages show it ("%06X"), with more digits for bits above the 24 in use.
std::string HexAddress(std::uint32_t value);

}  // namespace korvan::cli
