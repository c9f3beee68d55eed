#pragma once

#include <filesystem>
#include <string>

#include "framework/ref.h"

namespace fw {

// The framework's System object. Its one service here is the localised-text lookup.
//
// Localisations are gettext .po files named after their language ("ja.po") in the resource folder,
// which is the folder of the running executable unless a test named another
// (localization_testing.h).
//
// Which localisation a lookup reads:
// - a non-empty language code selects that language; a code with a territory or encoding
//   ("ja_JP.UTF-8") selects its language part ("ja");
// - the empty code means the languages in effect, as gettext reads them: the entries of LANGUAGE's
//   colon-separated list, in order, up to an entry "C" or "POSIX"; when LANGUAGE has no entry,
//   the first non-empty of LC_ALL, LC_MESSAGES and LANG. Each by its language part. LANGUAGE
//   counts whatever the locale, also where gettext would ignore it for the locale "C";
// - "C", "POSIX", no setting at all, or a code that is no plain language name selects none.
//
// What a lookup gives: the msgstr of the first selected localisation that has a translation for
// the key, as gettext goes down LANGUAGE's list; otherwise the default. As gettext reads a .po file, an empty msgstr (a
// message not translated yet), fuzzy entries, the header entry, entries with a context or plural forms, and obsolete
// entries count as absent.
// A missing, unreadable or malformed file counts as a localisation without entries: a broken
// translation must not keep the program from showing its own texts.
class SystemObject {
 public:
  std::string GetLocalizedString(const std::string& key, const std::string& defaultText,
                                 const std::string& languageCode);

  // The folder that holds the .po files.
  std::filesystem::path ResourceFolder() const;
};

// The framework's System object: always the same one.
Ref<SystemObject> System();

}  // namespace fw
