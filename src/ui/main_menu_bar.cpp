/*
 * Builds the one application menu bar on first request. TheMainMenuBar makes a MainMenuBar and
 * runs Constructor, which calls Untitled0 to add a File menu holding an About item and a Quit
 * item. The finished bar is then cached in _implicitInstance. Helpers find the About item by name,
 * build its label from the executable name and a language code, and open the standard About panel
 * through the Objective-C runtime.
 */
#include "ui/main_menu_bar.h"

#include <string>

#include "framework/text.h"
#include "platform/objc_runtime.h"
#include "text/localized.h"

fw::Ref<MainMenuBar> MainMenuBar::_implicitInstance;

void MainMenuBar::Constructor() { Untitled0(); }

void MainMenuBar::Untitled0() {
  auto fileMenu = fw::New<fw::MenuItem>();
  fileMenu->Name = "FileMenu";
  fileMenu->AutoEnabled = true;
  fileMenu->Text = Localized::kFile("");
  fileMenu->Visible = true;
  fileMenu->Shortcut = "";
  AddMenu(fileMenu);

  auto about = fw::New<fw::ApplicationMenuItem>();
  about->Name = "AppAbout";
  about->AutoEnabled = true;
  about->Text = "About";
  about->Visible = true;
  about->Shortcut = "";
  // Child looks up the menu just added by the name set above, so the two names must match.
  Child("FileMenu")->AddMenu(about);

  auto quit = fw::New<fw::QuitMenuItem>();
  quit->Name = "FileQuit";
  quit->AutoEnabled = true;
  quit->Text = "Quit";
  quit->Visible = true;
  quit->Shortcut = "Cmd+Q";
  Child("FileMenu")->AddMenu(quit);
}

fw::Ref<MainMenuBar> TheMainMenuBar() {
  if (MainMenuBar::_implicitInstance) return MainMenuBar::_implicitInstance;
  auto menuBar = fw::New<MainMenuBar>();
  menuBar->Constructor();
  // Stored only now: a build that failed leaves no half-built menu bar behind.
  MainMenuBar::_implicitInstance = menuBar;
  return menuBar;
}

fw::Ref<fw::ApplicationMenuItem> AppAbout(const fw::Ref<fw::MenuBar>& menuBar) {
  return fw::Cast<fw::ApplicationMenuItem>(menuBar->Lookup("AppAbout"));
}

std::string AboutMenuLabel(const std::string& executableName, const std::string& lang) {
  // With lang "ja" the name comes first, followed by the Japanese suffix; for name "Fonts.app" and
  // lang "en" the label is "About Fonts.app".
  return fw::TextEquals(lang, "ja") ? executableName + " \u306B\u3064\u3044\u3066" : "About " + executableName;
}

void ShowStandardAboutPanel() {
  auto sharedApplication = platform::SharedApplication();
  platform::objc_msgSend(sharedApplication, platform::sel_registerName("orderFrontStandardAboutPanel:"), platform::nil);
}
