#include "platform/installed_fonts.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>

namespace platform {
namespace {

// Loading fontconfig's configuration reads every font cache of the system: done once, kept for
// the life of the process. At exit fontconfig's process-wide tables go with it, so that the leak
// checker of the sanitizer builds sees a clean exit.
class Fontconfig {
 public:
  Fontconfig() : config_(FcInitLoadConfigAndFonts()) {}
  ~Fontconfig() {
    if (config_) FcConfigDestroy(config_);
    FcFini();
  }
  Fontconfig(const Fontconfig&) = delete;
  Fontconfig& operator=(const Fontconfig&) = delete;
  FcConfig* config() const { return config_; }

 private:
  FcConfig* config_;
};

FcConfig* Configuration() {
  static Fontconfig fontconfig;
  return fontconfig.config();
}

// Every installed font's PostScript name with its file, listed once: fontconfig's configuration is
// loaded once per process, so its fonts do not change while it runs, and a run looks up one name
// per font file it tests. Where several files serve one name, the first path in byte order wins.
// fontconfig's own matching of names is loose (it ignores case, blanks and hyphens); the index is
// exact.
std::map<std::string, std::string> ListInstalledFonts() {
  std::map<std::string, std::string> index;
  FcConfig* config = Configuration();
  if (!config) return index;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FILE, nullptr), FcObjectSetDestroy);
  if (!pattern || !objects) return index;
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(config, pattern.get(), objects.get()),
                                                                FcFontSetDestroy);
  if (!fonts) return index;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* name = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch ||
        FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    const std::string path = reinterpret_cast<const char*>(file);
    auto [entry, added] = index.try_emplace(reinterpret_cast<const char*>(name), path);
    if (!added && path < entry->second) entry->second = path;
  }
  return index;
}

}  // namespace

std::optional<std::string> FindInstalledFontFile(const std::string& postScriptName) {
  static const std::map<std::string, std::string> installed = ListInstalledFonts();
  const auto found = installed.find(postScriptName);
  if (found == installed.end()) return std::nullopt;
  return found->second;
}

}  // namespace platform
