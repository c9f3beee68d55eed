#include "tests/support/scoped_settings.h"

#include <stdlib.h>

#include <utility>

#include "framework/localization.h"

namespace testing_support {
namespace {

void Put(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}

}  // namespace

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  if (const char* old = getenv(name_.c_str())) previous_ = old;
  Put(name_, value);
}

ScopedEnv::~ScopedEnv() { Put(name_, previous_); }

ScopedLanguage::ScopedLanguage(const std::optional<std::string>& locale)
    : language_("LANGUAGE", std::nullopt),
      all_("LC_ALL", std::nullopt),
      messages_("LC_MESSAGES", std::nullopt),
      lang_("LANG", locale) {}

ScopedResourceFolder::ScopedResourceFolder(const std::filesystem::path& folder) {
  fw::System()->SetResourceFolder(folder);
}

ScopedResourceFolder::~ScopedResourceFolder() { fw::System()->SetResourceFolder({}); }

}  // namespace testing_support
