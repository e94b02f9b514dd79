#pragma once

#include <functional>

#include "ui/templates/template_types.h"

namespace korvan {

// Finds a menu template by its resource id (nullptr when there is none). The services hold it and
// hand it to every window they make: a window needs nothing else of the services that own it.
using QtMenuLookup = std::function<const MenuTemplate*(int menuResourceId)>;

}  // namespace korvan
