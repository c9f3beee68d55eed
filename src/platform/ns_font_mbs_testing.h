#pragma once

#include <string>

#include "platform/ns_font_mbs.h"

namespace platform {

// What the tests see of a font of ns_font_mbs.h beyond its file: the name and the size it was
// asked for with, which the program never reads back. NSFontMBS names it its friend.
struct NSFontMBSTestPeer {
  static const std::string& fontName(const NSFontMBS& font) { return font.name_; }
  static double pointSize(const NSFontMBS& font) { return font.size_; }
};

}  // namespace platform
