// App::Run: finds the activated fonts in the Temp folder of Glyphs 3, unregisters them for the
// login session and reports the one outcome.

#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "fonts/ns_font.h"
#include "framework/background_task.h"
#include "framework/folder_item.h"
#include "framework/text.h"
#include "platform/glyphs_temp_folder.h"
#include "text/localized.h"
#include "ui/dialogs.h"

void App::Run() {
  auto temp = fw::SpecialFolder::ApplicationData()
                  ->Child(platform::kGlyphsFolderName, true)
                  ->Child(platform::kGlyphsTempFolderName, true);
  if (!temp || !temp->Exists()) {
    General::ShowAlertQuit(Localized::The_Temp_folder_did_not_exist(""),
                           Localized::Log_out_if_the_test_installed_fonts_are_still_activated(""), nullptr);
    return;
  }

  // From here on the application object and its list are reached through the accessor on purpose,
  // though the object is the receiver itself.
  TheApp()->GetAllActivatedTempFonts(temp);
  if (TheApp()->Fonts.empty()) {
    General::ShowAlertQuit(Localized::There_were_no_activated_font_files_in_the_Temp_folder(""),
                           Localized::Log_out_if_the_test_installed_fonts_are_still_activated(""), nullptr);
    return;
  }

  std::vector<std::string> deactivatedNames;
  std::vector<std::string> failedNames;
  // The file found last is unregistered first.
  const std::int64_t upperIndex = static_cast<std::int64_t>(TheApp()->Fonts.size()) - 1;
  for (std::int64_t index = upperIndex; index >= 0; --index) {
    fw::Ref<fw::FolderItem> file = TheApp()->Fonts[static_cast<std::size_t>(index)];
    const bool deactivated = NSFont::Activate(file, NSFont::kCTFontManagerScopeSession, false);
    (deactivated ? deactivatedNames : failedNames).push_back(file->Name());
    fw::RuntimeBackgroundTask();
  }

  if (failedNames.empty()) {
    const std::string report = fw::Join(deactivatedNames, fw::EndOfLine()) + fw::EndOfLine() + fw::EndOfLine() +
                               Localized::Log_out_if_the_test_installed_fonts_are_still_activated("");
    General::ShowAlertQuit(Localized::These_font_files_have_been_deactivated(""), report, nullptr);
  } else {
    General::ShowAlertQuit(Localized::There_was_a_font_file_that_could_not_be_deactivated(""),
                           fw::Join(failedNames, fw::EndOfLine()), nullptr);
  }
}
