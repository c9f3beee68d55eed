#pragma once

#include <vector>

#include "platform/font_registry.h"

namespace platform {

// What the tests see of the registries of font_registry.h: the program and its tools only ever
// ask for the font of a name (FindRegisteredFont), never for a whole scope's list.

// The fonts registered at `scope`, in the order they were registered.
std::vector<RegisteredFont> RegisteredFonts(FontScope scope);

}  // namespace platform
