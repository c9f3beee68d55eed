// The members of App whose work lives in another folder. Each hands what the work needs to the
// free function that does it, so that src/fonts and src/ui never reach back into the application.

#include <string>

#include "app/app.h"
#include "fonts/activation.h"
#include "fonts/scan.h"
#include "framework/folder_item.h"
#include "text/localized.h"
#include "ui/dialogs.h"
#include "ui/main_menu_bar.h"

// The entries go to the list of the object the accessor gives (the receiver itself), and each
// candidate is tested by this object's own activation test.
void App::GetAllActivatedTempFonts(fw::Ref<fw::FolderItem> folder) {
  AppendActivatedFontFiles(folder, TheApp()->Fonts,
                           [this](const fw::Ref<fw::FolderItem>& file) { return IsActivated(file); });
}

bool App::IsActivated(fw::Ref<fw::FolderItem> file) { return IsFontFileActivated(file); }

bool App::ShowAlertYesNo(const std::string& message, const std::string& explanation, fw::Ref<fw::Window> parent) {
  return ShowYesNoQuestion(message, explanation, parent);
}

// Made from the file name every time, never from the item's current text. The name is read before
// the language, each in a statement of its own: as two arguments of one call their order would be
// the compiler's choice. The application object is reached through the accessor on purpose.
void App::localizeAboutMenu() {
  fw::Ref<App> app = TheApp();
  const std::string name = app->ExecutableFile()->Name();
  const std::string lang = Localized::kLang("");
  AppAbout(app->MenuBar())->Text = AboutMenuLabel(name, lang);
}

bool App::AppAbout_Action() {
  ShowStandardAboutPanel();
  return true;
}
