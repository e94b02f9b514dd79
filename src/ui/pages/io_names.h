#pragma once

// The names of the inputs and outputs as the image holds them, for the pages that list them.

#include <string>

#include "model/config_image.h"
#include "ui/dialog_host.h"

namespace korvan {

// Input j in InputSet order: wired inputs 1 to 4, then RF inputs 1 to 10.
std::string InputName(const ConfigImage& image, int j);
// Output j in OutputSet order: relays 1 and 2, then RF outputs 1 to 10.
std::string OutputName(const ConfigImage& image, int j);

// Fills a drop-down list with "Not selected" and the output names, so that an item's position is
// the OutputRef of that output.
void FillOutputList(DialogHost& host, int id, const ConfigImage& image);

}  // namespace korvan
