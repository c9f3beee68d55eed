#include "platform/installed_fonts.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>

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

}  // namespace

std::optional<std::string> FindInstalledFontFile(const std::string& postScriptName) {
  // A name with a NUL byte could only reach fontconfig cut short; no font has such a name.
  if (postScriptName.empty() || postScriptName.find('\0') != std::string::npos) return std::nullopt;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  FcConfig* config = Configuration();
  if (!config) return std::nullopt;

  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FILE, nullptr), FcObjectSetDestroy);
  if (!pattern || !objects) return std::nullopt;
  FcPatternAddString(pattern.get(), FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(config, pattern.get(), objects.get()),
                                                                FcFontSetDestroy);
  if (!fonts) return std::nullopt;

  std::optional<std::string> best;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* name = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch ||
        FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    if (postScriptName != reinterpret_cast<const char*>(name)) continue;
    std::string path = reinterpret_cast<const char*>(file);
    if (!best || path < *best) best = std::move(path);
  }
  return best;
}

}  // namespace platform
