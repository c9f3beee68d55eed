#include "platform/ns_font_mbs.h"

#include <utility>

#include "platform/font_registry.h"
#include "platform/installed_fonts.h"

namespace platform {

NSFontMBS::NSFontMBS(std::string name, double size, std::string file)
    : name_(std::move(name)), size_(size), file_(std::move(file)) {}

fw::Ref<NSFontMBS> NSFontMBS::fontWithName(const std::string& name, double size) {
  if (name.empty()) return {};
  if (auto installed = FindInstalledFontFile(name)) return fw::New<NSFontMBS>(name, size, std::move(*installed));
  // The file itself, with the links on the path it was registered by resolved.
  if (auto registered = FindRegisteredFont(name))
    return fw::New<NSFontMBS>(name, size, std::move(registered->canonicalPath));
  return {};
}

fw::Ref<fw::FolderItem> NSFontMBS::file() const { return fw::New<fw::FolderItem>(file_); }

}  // namespace platform
