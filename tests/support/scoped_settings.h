#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

// Sets an environment variable (or unsets it, given nothing) for its lifetime, then puts back what
// was there before.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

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
