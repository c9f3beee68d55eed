#pragma once

#include <string>

#include "framework/folder_item.h"
#include "framework/ref.h"

namespace platform {

// A font the system serves, found by its PostScript name, and the file it comes from. The class
// keeps the font plug-in's name, its "MBS" suffix included, as the program knows it.
class NSFontMBS {
 public:
  // The font the system serves under exactly this PostScript name now, or Nil. Installed fonts
  // come first; then registered fonts of every scope, the most recently registered first. A
  // registry that cannot be read raises FontRegistryException.
  static fw::Ref<NSFontMBS> fontWithName(const std::string& name, double size);

  // The file the font was loaded from.
  fw::Ref<fw::FolderItem> file() const;

  NSFontMBS(std::string name, double size, std::string file);

 private:
  friend struct NSFontMBSTestPeer;  // the tests read the font's name and size through it

  std::string name_;
  double size_;
  std::string file_;
};

}  // namespace platform
