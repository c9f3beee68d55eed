/*
 * ScopedLanguage holds four ScopedEnv members that restore their variables on destruction;
 * ScopedResourceFolder sets the framework's resource folder and clears it afterwards.
 */
#include "tests/support/scoped_settings.h"

#include "framework/localization_testing.h"

namespace testing_support {

ScopedLanguage::ScopedLanguage(const std::optional<std::string>& locale)
    : language_("LANGUAGE", std::nullopt),
      all_("LC_ALL", std::nullopt),
      messages_("LC_MESSAGES", std::nullopt),
      lang_("LANG", locale) {}

ScopedResourceFolder::ScopedResourceFolder(const std::filesystem::path& folder) { fw::SetResourceFolder(folder); }

ScopedResourceFolder::~ScopedResourceFolder() { fw::SetResourceFolder({}); }

}  // namespace testing_support
