#pragma once

// The --json forms of the commands that scripts read: stable English keys, the same exit statuses
// as the text forms. What each key means is documented in the manual page and the README.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "model/validation.h"
#include "ops/diagnostics.h"

namespace korvan::cli {

// Objects keep their members in the order written, so the output reads like the text form.
using Json = nlohmann::ordered_json;

// Writes one JSON document and a line end: indented for a whole answer, on one line for a record
// of a stream (each poll of diagnostics --watch). Bytes that are not UTF-8 come out as U+FFFD.
void PrintJson(std::ostream& out, const Json& value, bool oneLine = false);

// The stable name of a validation rule ("duplicateIncoming").
std::string_view RuleKey(ValidationRule rule);

// validate --json: {"valid": ..., "problems": [{"rule", "messageId", "message", "paths"}]}, where
// each problem's paths are the JSON paths of the fields it is about (`location` as
// ProblemLocation gives it).
Json ProblemJson(const ValidationProblem& problem, const std::string& location);
// The JSON paths in a problem's location: ".a[0].x, .b[1].y" is two, ".a[2] (x/y)" two fields of
// the record.
std::vector<std::string> LocationPaths(const std::string& location);

// diagnostics --json: each check as true or false, the SIM locations and the signal as numbers
// (null when the gateway does not say), the IMEI as text.
Json DiagnosticsJson(const Diagnostics& diagnostics);

}  // namespace korvan::cli
