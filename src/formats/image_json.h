#pragma once

// The JSON form of a configuration image (docs/json-format.md), written and read from the table of
// fields (model/field_table.h): codes by name, bit masks as lists of their members, times as the
// page shows them, flags as true and false, RF addresses as hexadecimal text. A value that has no
// name (a code outside its list, bits outside a mask's members, a time out of range) is written as
// its stored number or members, and the bytes no field shows are kept as hexadecimal runs, so that
// export followed by import gives back every byte of any image. Version 1 documents (raw numbers)
// still import.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "model/config_image.h"
#include "model/field_table.h"
#include "model/fields.h"

namespace korvan {

// Members keep the order they were written in, so the output follows the image's layout.
using Json = nlohmann::ordered_json;

inline constexpr std::string_view kJsonFormatName = "korvan-configuration";
inline constexpr int kJsonFormatVersion = 2;
// A patch: part of a configuration in the values of version 2, applied over another.
inline constexpr std::string_view kJsonPatchFormatName = "korvan-configuration-patch";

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

// Reads the JSON form (version 1 or 2) into `image`. Every member must be known and present with
// the right type and range; on an error the image is left as it was.
std::optional<JsonError> ImportImage(const Json& document, ConfigImage& image);
// Parses the text first; a syntax error, a duplicate member or a document that is not UTF-8 is
// reported like any other error.
std::optional<JsonError> ImportImageText(std::string_view text, ConfigImage& image);

// Parses a JSON text with the import's checks (syntax, duplicate members, depth, UTF-8).
std::optional<JsonError> ParseDocument(std::string_view text, Json& document);

// Writes a patch over `image`: any subset of its sections, records (an object by index, {"3": ...})
// and fields, each value read and checked as the import reads it; what the patch leaves out keeps
// the image's value. On an error, named by its path in the patch, the image is left as it was.
std::optional<JsonError> ApplyPatch(const Json& patch, ConfigImage& image);
std::optional<JsonError> ApplyPatchText(std::string_view text, ConfigImage& image);

// Value n of a field of record `index`, as the JSON form writes it.
Json FieldValue(const ConfigImage& image, const RecordInfo& record, std::size_t index, const FieldInfo& field,
                std::size_t n = 0);

// The image with every field's meaningful bytes set to zero (numbers, codes, times, and each
// text's characters with its terminator): what is left are the reserved bytes and whatever lies
// after a text's terminator, the bytes that "unmappedBytes" carries.
ConfigImage UnmappedBytes(const ConfigImage& image);
// The bytes of no field at all (reserved inside the sections, and the tail).
bool IsReservedByte(std::size_t offset);

// The path of a field, as in the JSON form: ".links[2].closeTime[1]", ".serviceSettings.creditCode".
std::string RecordPath(const RecordInfo& record, std::size_t index);
std::string FieldPath(const RecordInfo& record, std::size_t index, const FieldInfo& field, std::size_t n = 0);

// Texts are 8-bit in the image; the JSON form writes each byte as the character of the same code.
std::string Utf8FromLatin1(std::string_view bytes);
// The RF address as the pages show it ("%06X"), with more digits for bits above the 24 in use.
std::string HexAddress(std::uint32_t value);
// A duration as the page's time picker shows it: "0:00:05".
std::string DurationText(const TimeField& t);

}  // namespace korvan
