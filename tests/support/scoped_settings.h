#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/scoped_env.h"

namespace testing_support {

// Makes `locale` (such as "ja_JP.UTF-8", or nothing) the language in effect through LANG alone,
// with LANGUAGE, LC_ALL and LC_MESSAGES unset, for its lifetime.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(const std::optional<std::string>& locale);

 private:
  ScopedEnv language_, all_, messages_, lang_;
};

// Points the framework's localised-text lookup at `folder` for its lifetime, then back at the
// executable's folder.
class ScopedResourceFolder {
 public:
  explicit ScopedResourceFolder(const std::filesystem::path& folder);
  ~ScopedResourceFolder();
  ScopedResourceFolder(const ScopedResourceFolder&) = delete;
  ScopedResourceFolder& operator=(const ScopedResourceFolder&) = delete;
};

}  // namespace testing_support
