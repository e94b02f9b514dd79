#pragma once

// The JSON Schema (draft 2020-12) of the JSON form, made from the table of fields: what a validator
// needs to check a document, and what an editor needs to offer the names of codes and members. The
// tool ships it as docs/korvan-configuration.schema.json; a test keeps that file equal to this.

#include <string>

#include "formats/image_json.h"

namespace korvan {

Json JsonSchema();
// As shipped: two-space indentation and a final line end.
std::string JsonSchemaText();

// The document's list of fields by section (the Markdown table of docs/json-format.md).
std::string FieldListMarkdown();

}  // namespace korvan
