#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "platform/glyphs_temp_folder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// A temporary home for the font registries: the session's runtime folder, the data folder and the
// temporary folder all point into one TempDir for the lifetime of the object, so a test registers
// fonts without touching the user's own registries.
class RegistrySandbox {
 public:
  RegistrySandbox();

  const TempDir& dir() const { return dir_; }
  std::filesystem::path runtime() const { return dir_.path() / "run"; }
  std::filesystem::path data() const { return dir_.path() / "data"; }
  std::filesystem::path temp() const { return dir_.path() / "tmp"; }
  // The font editor's Temp folder in the sandbox's data folder.
  std::filesystem::path glyphsTemp() const { return platform::GlyphsTempFolder(data()); }

  // Gives the whole sandbox (every file and folder in it, links themselves) to that user and
  // group, as checks run as another user need; raises std::filesystem::filesystem_error when it
  // cannot. The registries' folders are refused to anyone but their owner, so a check that gave
  // the sandbox away gives it back before it reads them.
  void GiveTo(uid_t user, gid_t group) const;

  // Writes a generated TrueType font with that family and PostScript name below the sandbox.
  std::filesystem::path Font(const std::filesystem::path& relative, const std::string& family,
                             const std::string& postScriptName) const;

 private:
  TempDir dir_;
  ScopedEnv runtimeEnv_;
  ScopedEnv dataEnv_;
  ScopedEnv homeEnv_;
  ScopedEnv tempEnv_;
};

}  // namespace testing_support
