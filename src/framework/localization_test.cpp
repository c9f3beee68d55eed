/*
 * Tests the localised-text lookup of localization.h end to end. Each test writes .po files into a
 * temporary folder, points the resource folder at it through a scoped setting, and compares what
 * System()->GetLocalizedString gives with the expected text or the default. The scoped helpers put
 * the folder, the environment variables and the language back when they are destroyed, so cases in
 * one loop cannot leak into one another. Every case calls the lookup afresh, and the changed-file
 * test depends on that.
 */
#include "framework/localization.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/scoped_settings.h"
#include "tests/support/temp_dir.h"

namespace fw {
namespace {

using testing_support::ScopedEnv;
using testing_support::ScopedLanguage;
using testing_support::ScopedResourceFolder;
using testing_support::TempDir;

// No .po file in these tests holds this text, so a result equal to it shows that the lookup fell
// back and found no entry.
const std::string kDefault = "<default>";

// Passes the default and the language straight through; an empty `language` means the languages in
// effect, read from the environment.
std::string Lookup(const std::string& key, const std::string& language) {
  return System()->GetLocalizedString(key, kDefault, language);
}

TEST(Localization, ReadsPoEntriesWithEscapesContinuationsAndFlags) {
  TempDir resources;
  // One file holds all the .po syntax the reader must accept: a header entry, reference and flag
  // comments, escapes, strings continued over several lines, and each kind of entry that counts as
  // absent. The last two entries follow others with no blank line between them.
  resources.Write("de.po", R"po(# A translator's comment
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

#: src/somewhere.cpp:12
msgid "Plain"
msgstr "Schlicht"

msgid "Escapes"
msgstr "tab\there \"quoted\" back\\slash\nnew line \101\x42"

msgid ""
"Multi"
"Line"
msgstr ""
"Erste "
"Zeile"

msgid "Empty"
msgstr ""

#, c-format, fuzzy
msgid "Fuzzy"
msgstr "Unsicher"

msgctxt "menu"
msgid "Context"
msgstr "Mit Kontext"

msgid "Plural"
msgid_plural "Plurals"
msgstr[0] "Einzahl"
msgstr[1] "Mehrzahl"

#~ msgid "Obsolete"
#~ msgstr "Veraltet"
msgid "NoBlankLineBefore"
msgstr "Geht auch"
msgid "Unicode"
msgstr "Don’t Run 実行"
)po");
  // The folder override lasts until `folder` is destroyed at the end of the test.
  ScopedResourceFolder folder(resources.path());

  // Continued strings are joined with nothing between them, so the msgid split into "Multi" and
  // "Line" is looked up as "MultiLine", and the space written inside "Erste " is kept.
  const struct {
    std::string key, expected;
  } cases[] = {
      {"Plain", "Schlicht"},
      {"Escapes", "tab\there \"quoted\" back\\slash\nnew line AB"},
      {"MultiLine", "Erste Zeile"},
      {"Empty", kDefault},  // not translated yet
      {"Fuzzy", kDefault},
      {"Context", kDefault},
      {"Plural", kDefault},
      {"Obsolete", kDefault},
      {"NoBlankLineBefore", "Geht auch"},
      {"Unicode", "Don’t Run 実行"},
      {"", kDefault},       // the header is no translation
      {"plain", kDefault},  // keys match exactly
      {"Missing", kDefault},
  };
  // The key goes into the failure message so that a failing case can be told apart from the others
  // in the loop.
  for (const auto& c : cases) EXPECT_EQ(Lookup(c.key, "de"), c.expected) << c.key;
}

TEST(Localization, AFileThatIsNoPoFileGivesTheDefaults) {
  // Each string breaks the file in one way. Any one break makes the whole file count as having no
  // entries, so the well-formed entry for "Key" in several of them is not used either.
  const std::string broken[] = {
      "msgid \"Key\"\nmsgstr \"unterminated\n",
      "msgid \"Key\"\n",                         // no translation
      "msgid \"Key\"\nmsgstr \"x\" trailing\n",  // junk after the string
      "msgid \"Key\"\nmsgstr \"bad \\q escape\"\n",
      "\"Key\"\nmsgstr \"x\"\n",  // a continuation of nothing
      "msgid \"Key\"\nmsgid \"Other\"\nmsgstr \"x\"\n",
      "garbage\nmsgid \"Key\"\nmsgstr \"x\"\n",
  };
  TempDir resources;
  ScopedResourceFolder folder(resources.path());
  // The same de.po is overwritten on each pass, so the lookup must read the new contents each time
  // and not keep the previous file.
  for (const auto& contents : broken) {
    resources.Write("de.po", contents);
    EXPECT_EQ(Lookup("Key", "de"), kDefault) << contents;
  }
  resources.Write("de.po", "msgid \"Key\"\nmsgstr \"x\"\n");
  EXPECT_EQ(Lookup("Key", "de"), "x");  // the same checks would pass on a well-formed file
}

// Each localisation translates "Key" as its own language code, so the result names the
// localisation the lookup chose.
TEST(Localization, TheEmptyCodeMeansTheLanguageInEffect) {
  TempDir resources;
  for (const std::string language : {"de", "fr", "ja", "pt"})
    resources.Write(language + ".po", "msgid \"Key\"\nmsgstr \"" + language + "\"\n");
  ScopedResourceFolder folder(resources.path());

  using Setting = std::optional<std::string>;
  // std::nullopt leaves a variable unset, while "" sets it to the empty string, and the cases tell
  // the two apart. With ":de:fr", the empty entry is skipped and "de" wins. With an empty LANGUAGE
  // there is no list, so LC_ALL's "de_DE.UTF-8" selects "de".
  const struct {
    Setting language, all, messages, lang;
    std::string expected;
  } cases[] = {
      {"fr:de", "de_DE.UTF-8", "pt_BR", "ja_JP.UTF-8", "fr"},
      {":de:fr", std::nullopt, std::nullopt, "ja_JP.UTF-8", "de"},
      {"", "de_DE.UTF-8", "pt_BR", "ja_JP.UTF-8", "de"},
      {std::nullopt, "", "pt_BR.UTF-8", "ja_JP.UTF-8", "pt"},
      {std::nullopt, std::nullopt, std::nullopt, "ja_JP.UTF-8", "ja"},
      {std::nullopt, std::nullopt, std::nullopt, "ja", "ja"},
      {std::nullopt, std::nullopt, std::nullopt, "fr_FR@euro", "fr"},
      {std::nullopt, "C", std::nullopt, "ja_JP.UTF-8", kDefault},
      {std::nullopt, std::nullopt, std::nullopt, "C.UTF-8", kDefault},
      {std::nullopt, std::nullopt, std::nullopt, "POSIX", kDefault},
      {std::nullopt, std::nullopt, std::nullopt, "es_ES.UTF-8", kDefault},  // no such localisation
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, kDefault},
      // The list goes down to the first language that has a localisation; it takes the place of
      // the locale, an entry "C" ends it, and it counts whatever the locale.
      {"es:it:ja", "de_DE.UTF-8", std::nullopt, std::nullopt, "ja"},
      {"es_ES.UTF-8:../fr:pt_BR", std::nullopt, std::nullopt, std::nullopt, "pt"},
      {"es:it", std::nullopt, std::nullopt, "ja_JP.UTF-8", kDefault},
      {"es:C:ja", std::nullopt, std::nullopt, "de_DE.UTF-8", kDefault},
      {"ja", "C", std::nullopt, std::nullopt, "ja"},
  };
  // All four variables are set or unset for every case, so nothing from the runner's own
  // environment or from the previous case reaches the lookup.
  for (const auto& c : cases) {
    ScopedEnv language("LANGUAGE", c.language), all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages),
        lang("LANG", c.lang);
    EXPECT_EQ(Lookup("Key", ""), c.expected) << c.language.value_or("-") << " " << c.all.value_or("-") << " "
                                             << c.messages.value_or("-") << " " << c.lang.value_or("-");
  }
}

TEST(Localization, ALanguageListGivesEachKeyFromTheFirstLanguageThatTranslatesIt) {
  TempDir resources;
  // fr.po leaves "Untranslated" with an empty msgstr, which counts as absent, so that key comes
  // from ja.po while "Key" still comes from fr.
  resources.Write("fr.po", "msgid \"Key\"\nmsgstr \"fr\"\n\nmsgid \"Untranslated\"\nmsgstr \"\"\n");
  resources.Write("ja.po",
                  "msgid \"Key\"\nmsgstr \"ja\"\n\nmsgid \"Untranslated\"\nmsgstr \"ja untranslated\"\n\n"
                  "msgid \"OnlyJapanese\"\nmsgstr \"ja only\"\n");
  ScopedResourceFolder folder(resources.path());
  // Only LANGUAGE decides here. The locale variables are unset, so none of them can add a
  // language.
  ScopedEnv language("LANGUAGE", "fr:ja"), all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt),
      lang("LANG", std::nullopt);

  const struct {
    std::string key, expected;
  } cases[] = {
      {"Key", "fr"},
      {"Untranslated", "ja untranslated"},
      {"OnlyJapanese", "ja only"},
      {"Missing", kDefault},
  };
  for (const auto& c : cases) EXPECT_EQ(Lookup(c.key, ""), c.expected) << c.key;
}

TEST(Localization, ANonEmptyCodeSelectsThatLanguageWhateverIsInEffect) {
  TempDir resources;
  resources.Write("fr.po", "msgid \"Key\"\nmsgstr \"fr\"\n");
  resources.Write("ja.po", "msgid \"Key\"\nmsgstr \"ja\"\n");
  resources.Write("sub/x.po", "msgid \"Key\"\nmsgstr \"outside\"\n");
  // The folder is given as "sub/..", which still names the temporary folder. The file under sub
  // would be reached by the code "sub/x" if codes were taken as paths, and the cases below refuse
  // that.
  ScopedResourceFolder folder(resources.path() / "sub" / "..");
  // Japanese is in effect and ja.po translates "Key". The default for "de" and "C" therefore shows
  // that a non-empty code never falls back to the language in effect.
  ScopedLanguage japanese("ja_JP.UTF-8");

  const struct {
    std::string code, expected;
  } cases[] = {
      {"fr", "fr"},        {"fr_CA.UTF-8", "fr"}, {"ja", "ja"},
      {"de", kDefault},    {"C", kDefault},       {"sub/x", kDefault},  // a code never names a path
      {"../fr", kDefault},
  };
  for (const auto& c : cases) EXPECT_EQ(Lookup("Key", c.code), c.expected) << c.code;
}

TEST(Localization, WithoutResourcesEveryLookupGivesTheDefault) {
  TempDir resources;
  ScopedLanguage japanese("ja_JP.UTF-8");
  {
    ScopedResourceFolder folder(resources.path());
    // The folder exists but holds no .po file.
    EXPECT_EQ(Lookup("Key", ""), kDefault);
  }
  {
    // A folder that does not exist gives the default, not an error.
    ScopedResourceFolder folder(resources.path() / "missing");
    EXPECT_EQ(Lookup("Key", "ja"), kDefault);
  }
  resources.MakeDir("ja.po");  // a folder where the file should be
  ScopedResourceFolder folder(resources.path());
  // A directory named ja.po counts as an unreadable file, so the lookup still gives the default.
  EXPECT_EQ(Lookup("Key", ""), kDefault);
}

TEST(Localization, AChangedFileIsReadAgain) {
  TempDir resources;
  ScopedResourceFolder folder(resources.path());
  resources.Write("ja.po", "msgid \"Key\"\nmsgstr \"first\"\n");
  EXPECT_EQ(Lookup("Key", "ja"), "first");
  // The lookup must notice the rewrite. Because the new text is longer, an old cached read or one
  // cut to the old length would show.
  resources.Write("ja.po", "msgid \"Key\"\nmsgstr \"second, longer\"\n");
  EXPECT_EQ(Lookup("Key", "ja"), "second, longer");
  // With the file removed the default comes back, so nothing of the earlier reads outlives the
  // file.
  std::filesystem::remove(resources.path() / "ja.po");
  EXPECT_EQ(Lookup("Key", "ja"), kDefault);
}

TEST(Localization, TheDefaultResourceFolderIsTheExecutablesFolder) {
  // With no override in place, the folder is the parent of what /proc/self/exe leads to.
  EXPECT_EQ(System()->ResourceFolder(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
  // Comparing raw pointers checks that System() gives the same object each time, not merely equal
  // contents.
  EXPECT_EQ(System().get(), System().get());
}

}  // namespace
}  // namespace fw
