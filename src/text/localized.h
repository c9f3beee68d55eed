#pragma once

#include <string>

// The program's localisable texts. Each is looked up anew at every call, by its key (the module's
// name, a full stop and the constant's name), with its English text as the default; `lang` is the
// language code handed to the lookup unchanged (the program always passes "", the current language).

namespace General {
std::string kQuit(const std::string& lang);
}  // namespace General

namespace Localized {
std::string kLang(const std::string& lang);
std::string kFile(const std::string& lang);
std::string kRun(const std::string& lang);
std::string kDontRun(const std::string& lang);
std::string Deactivate_the_test_installed_fonts_with_Glyphs_3(const std::string& lang);
std::string The_Temp_folder_did_not_exist(const std::string& lang);
std::string There_were_no_activated_font_files_in_the_Temp_folder(const std::string& lang);
std::string These_font_files_have_been_deactivated(const std::string& lang);
std::string There_was_a_font_file_that_could_not_be_deactivated(const std::string& lang);
std::string Log_out_if_the_test_installed_fonts_are_still_activated(const std::string& lang);
}  // namespace Localized

namespace RegExTools {
std::string kAlert_Metacharacters(const std::string& lang);
}  // namespace RegExTools
