#pragma once

#include <functional>
#include <vector>

#include "framework/ref.h"

namespace fw {
class FolderItem;
}  // namespace fw

// The test a candidate font file must pass to be kept: true when the system serves it now.
using FontFileTest = std::function<bool(const fw::Ref<fw::FolderItem>&)>;

// Walks `item` and every folder below it, depth first, and appends to the end of `fonts` each file
// whose name ends in ".otf" or ".ttf" and that `isActivated` accepts, in the order found. An item
// that is not a folder is tested by itself. Nothing in `fonts` is read, removed or reordered, so
// the entries appended before an exception stay there when it passes on.
void AppendActivatedFontFiles(const fw::Ref<fw::FolderItem>& item, std::vector<fw::Ref<fw::FolderItem>>& fonts,
                              const FontFileTest& isActivated);
