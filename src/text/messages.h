#pragma once

#include "model/validation.h"
#include "text/catalogue_ids.h"

namespace korvan {

// The catalogue message that tells the user which validation rule failed.
TextId ValidationMessage(ValidationRule rule);

}  // namespace korvan
