#pragma once

#include "framework/ref.h"

namespace fw {
class FolderItem;
}  // namespace fw

// Whether the system serves a font from this very file now: mdls gives the file's first PostScript
// name, the name is looked up among the fonts the system serves, and the file that font comes from
// must be `file` itself, its path compared letter case included.
bool IsFontFileActivated(const fw::Ref<fw::FolderItem>& file);
