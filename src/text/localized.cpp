#include "text/localized.h"

#include "framework/localization.h"
#include "framework/ref.h"

namespace {

// Every constant asks the framework's lookup anew, with its key, its English text as the default and
// the caller's language code as it came. The text comes back as the lookup gave it: an empty
// translation stays empty. A missing System object raises NilObjectException through the handle.
std::string Lookup(const char* key, const char* englishText, const std::string& lang) {
  fw::Ref<fw::SystemObject> system = fw::System();
  return system->GetLocalizedString(key, englishText, lang);
}

}  // namespace

namespace General {
std::string kQuit(const std::string& lang) { return Lookup("General.kQuit", "Quit", lang); }
}  // namespace General

namespace Localized {

std::string kLang(const std::string& lang) { return Lookup("Localized.kLang", "en", lang); }

std::string kFile(const std::string& lang) { return Lookup("Localized.kFile", "File", lang); }

std::string kRun(const std::string& lang) { return Lookup("Localized.kRun", "Run", lang); }

// The apostrophe is U+2019, the right single quotation mark.
std::string kDontRun(const std::string& lang) { return Lookup("Localized.kDontRun", "Don\u2019t Run", lang); }

std::string Deactivate_the_test_installed_fonts_with_Glyphs_3(const std::string& lang) {
  return Lookup("Localized.Deactivate_the_test_installed_fonts_with_Glyphs_3",
                "Deactivate the test-installed fonts with Glyphs 3.", lang);
}

std::string The_Temp_folder_did_not_exist(const std::string& lang) {
  return Lookup("Localized.The_Temp_folder_did_not_exist", "The Temp folder did not exist.", lang);
}

std::string There_were_no_activated_font_files_in_the_Temp_folder(const std::string& lang) {
  return Lookup("Localized.There_were_no_activated_font_files_in_the_Temp_folder",
                "There were no activated font files in the Temp folder.", lang);
}

std::string These_font_files_have_been_deactivated(const std::string& lang) {
  return Lookup("Localized.These_font_files_have_been_deactivated", "These font files have been deactivated.", lang);
}

std::string There_was_a_font_file_that_could_not_be_deactivated(const std::string& lang) {
  return Lookup("Localized.There_was_a_font_file_that_could_not_be_deactivated",
                "There was a font file that could not be deactivated.", lang);
}

std::string Log_out_if_the_test_installed_fonts_are_still_activated(const std::string& lang) {
  return Lookup("Localized.Log_out_if_the_test_installed_fonts_are_still_activated",
                "Log out if the test-installed fonts are still activated.", lang);
}

}  // namespace Localized

namespace RegExTools {
// One backslash before the b: the text names the word-boundary pattern as it is typed.
std::string kAlert_Metacharacters(const std::string& lang) {
  return Lookup("RegExTools.kAlert_Metacharacters", "Metacharacters ^ $ \\b cannot be used alone.", lang);
}
}  // namespace RegExTools
