/*
 * Checks the localised-text functions against a table of every constant's key and English text.
 * With no resources, each function gives its English default. With marker .po files, each gives
 * its own key's entry in the language passed or the one in effect. Rewriting a .po file between
 * calls changes the next result, and the installed Japanese localisation translates every
 * constant. Each test picks its resource folder and language through scoped helpers before it
 * makes any call.
 */
#include "text/localized.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/scoped_settings.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ScopedLanguage;
using testing_support::ScopedResourceFolder;
using testing_support::TempDir;

// One row ties a constant's function to the key it must look up and the English text it must fall
// back to; the Japanese test compares these function pointers to pick out kLang.
struct Constant {
  std::string (*text)(const std::string&);
  const char* key;
  const char* english;
};

// Every constant with its key and English text, byte for byte.
const Constant kConstants[] = {
    {General::kQuit, "General.kQuit", "Quit"},
    {Localized::kLang, "Localized.kLang", "en"},
    {Localized::kFile, "Localized.kFile", "File"},
    {Localized::kRun, "Localized.kRun", "Run"},
    {Localized::kDontRun, "Localized.kDontRun", "Don\xE2\x80\x99t Run"},
    {Localized::Deactivate_the_test_installed_fonts_with_Glyphs_3,
     "Localized.Deactivate_the_test_installed_fonts_with_Glyphs_3",
     "Deactivate the test-installed fonts with Glyphs 3."},
    {Localized::The_Temp_folder_did_not_exist, "Localized.The_Temp_folder_did_not_exist",
     "The Temp folder did not exist."},
    {Localized::There_were_no_activated_font_files_in_the_Temp_folder,
     "Localized.There_were_no_activated_font_files_in_the_Temp_folder",
     "There were no activated font files in the Temp folder."},
    {Localized::These_font_files_have_been_deactivated, "Localized.These_font_files_have_been_deactivated",
     "These font files have been deactivated."},
    {Localized::There_was_a_font_file_that_could_not_be_deactivated,
     "Localized.There_was_a_font_file_that_could_not_be_deactivated",
     "There was a font file that could not be deactivated."},
    {Localized::Log_out_if_the_test_installed_fonts_are_still_activated,
     "Localized.Log_out_if_the_test_installed_fonts_are_still_activated",
     "Log out if the test-installed fonts are still activated."},
    {RegExTools::kAlert_Metacharacters, "RegExTools.kAlert_Metacharacters",
     "Metacharacters ^ $ \\b cannot be used alone."},
};

// A .po file that maps every key to `prefix` followed by the key.
std::string MarkerPo(const std::string& prefix) {
  std::string po;
  // Each entry is a msgid line with the key and a msgstr line with the prefix and the key. For
  // prefix "ja:" and key "Localized.kRun" this gives msgstr "ja:Localized.kRun". The keys hold
  // only letters, dots and underscores, so nothing needs escaping.
  for (const auto& c : kConstants) po += "msgid \"" + std::string(c.key) + "\"\nmsgstr \"" + prefix + c.key + "\"\n\n";
  return po;
}

TEST(Localized, WithoutResourcesEachConstantGivesItsEnglishText) {
  TempDir empty;
  ScopedResourceFolder folder(empty.path());
  // A Japanese language with an empty resource folder still yields English, so the defaults come
  // from the code, not from a file.
  ScopedLanguage japanese("ja_JP.UTF-8");
  for (const auto& c : kConstants) EXPECT_EQ(c.text(""), c.english) << c.key;

  // The texts whose exact bytes are easy to get wrong.
  EXPECT_EQ(Localized::kDontRun("").size(), 11u);
  // 11 bytes are "Don" (3), the three UTF-8 bytes of U+2019 and "t Run" (5). A plain apostrophe
  // would give 9 bytes and match this ASCII text.
  EXPECT_NE(Localized::kDontRun(""), "Don't Run");
  const auto alert = RegExTools::kAlert_Metacharacters("");
  // The text counts to 43 bytes with exactly one backslash; an escaped, doubled backslash would
  // make it 44 bytes with two.
  EXPECT_EQ(alert.size(), 43u);
  EXPECT_EQ(std::count(alert.begin(), alert.end(), '\\'), 1);
}

TEST(Localized, EachConstantLooksUpItsKeyWithTheCodeItWasGiven) {
  TempDir resources;
  resources.Write("ja.po", MarkerPo("ja:"));
  // No locale in effect selects qq, so a "qq:" result can only come from the code handed to the
  // lookup.
  resources.Write("qq.po", MarkerPo("qq:"));
  ScopedResourceFolder folder(resources.path());
  ScopedLanguage japanese("ja_JP.UTF-8");
  for (const auto& c : kConstants) {
    EXPECT_EQ(c.text(""), std::string("ja:") + c.key);    // the language in effect
    EXPECT_EQ(c.text("qq"), std::string("qq:") + c.key);  // the code given, not one of its own
  }
}

// A localisation whose entries are not translated yet (empty msgstr, as msgmerge leaves a new
// key) shows the English texts, never blank captions.
TEST(Localized, EveryCallLooksUpAnewAndAnUntranslatedEntryGivesTheDefault) {
  TempDir resources;
  ScopedResourceFolder folder(resources.path());
  ScopedLanguage japanese("ja_JP.UTF-8");
  // The file is written after the folder is set, so the expected marker shows that files are read
  // when a text is asked for.
  resources.Write("ja.po", MarkerPo("before:"));
  EXPECT_EQ(Localized::kRun(""), "before:Localized.kRun");

  std::string untranslated;
  for (const auto& c : kConstants) untranslated += "msgid \"" + std::string(c.key) + "\"\nmsgstr \"\"\n\n";
  // Overwriting the same file with empty msgstr entries checks two things: the next calls read the
  // new content, and an untranslated entry gives back the English default.
  resources.Write("ja.po", untranslated);
  for (const auto& c : kConstants) EXPECT_EQ(c.text(""), c.english) << c.key;
}

// No resource folder is set here, so the lookup finds the installed ja.po.
TEST(Localized, TheJapaneseLocalisationTranslatesEveryConstant) {
  // The real ja.po, installed beside the test executable as beside the program.
  ScopedLanguage japanese("ja_JP.UTF-8");
  EXPECT_EQ(Localized::kLang(""), "ja");
  EXPECT_EQ(Localized::kRun(""), "実行");
  EXPECT_EQ(Localized::kDontRun(""), "実行しない");
  EXPECT_EQ(General::kQuit(""), "終了");
  for (const auto& c : kConstants) {
    // kLang is skipped because its translation "ja" is plain ASCII and would fail the check below.
    if (c.text == Localized::kLang) continue;
    const auto text = c.text("");
    EXPECT_NE(text, c.english) << c.key;
    // Any byte of 0x80 or above belongs to a multi-byte UTF-8 character, so ASCII-only text counts
    // as untranslated.
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; }))
        << c.key << " is not in Japanese: " << text;
  }
  const auto alert = RegExTools::kAlert_Metacharacters("");
  // The translation must keep the metacharacters as typed, with one backslash before the b.
  EXPECT_NE(alert.find("^ $ \\b "), std::string::npos) << alert;

  // Switching the language inside the same test shows that kLang follows the language at each
  // call.
  ScopedLanguage english("en_US.UTF-8");
  EXPECT_EQ(Localized::kLang(""), "en");
}

}  // namespace
