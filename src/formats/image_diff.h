#pragma once

// The differences between two images in the terms of the JSON form: one entry per field whose value
// differs (".rfOutputs[3].ringAction", "none", "switch on"), in image order, then one per run of
// differing bytes that no field shows.

#include <string>
#include <vector>

#include "formats/image_json.h"
#include "model/config_image.h"

namespace korvan {

struct Difference {
    std::string path;  // ".rfOutputs[3].ringAction", or ".unmappedBytes[\"9000-9001\"]"
    Json before;
    Json after;
    bool unmapped = false;  // bytes of no field: before and after are hexadecimal text
};

// Bytes behind a text's terminator and the date a page stored beside a time carry no meaning and are
// compared only with `allBytes`; with it, no two different images compare equal.
std::vector<Difference> CompareImages(const ConfigImage& a, const ConfigImage& b, bool allBytes = false);

}  // namespace korvan
