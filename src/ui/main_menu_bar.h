#pragma once

#include <string>

#include "framework/menu.h"
#include "framework/ref.h"

// The application's menu bar: one File menu with the About item and the Quit item. There is one per
// process, made and built by the first call of its accessor.
class MainMenuBar : public fw::MenuBar {
 public:
  // Builds the menus; the accessor calls it once, right after making the object.
  virtual void Constructor();
  // Builds the File menu with its two items into this menu bar. `Untitled0` is the program's
  // established name for this step and keeps it.
  void Untitled0();

  // The single instance; set by the accessor once the constructor has returned. The name is the
  // program's established one and stays as it is.
  static fw::Ref<MainMenuBar> _implicitInstance;
};

// The single MainMenuBar, made and built on the first call (C++ cannot give the accessor the
// class's own name).
fw::Ref<MainMenuBar> TheMainMenuBar();

// The About item of `menuBar` (the application's current one), found by name anywhere in its tree.
fw::Ref<fw::ApplicationMenuItem> AppAbout(const fw::Ref<fw::MenuBar>& menuBar);

// The About item's label for the application's file name in the language `lang` (a code such as
// "en" or "ja"): "About " and the name, or in Japanese the name and " について".
std::string AboutMenuLabel(const std::string& executableName, const std::string& lang);

// Shows the platform's standard About panel: the shared application is sent
// `orderFrontStandardAboutPanel:` with no sender.
void ShowStandardAboutPanel();
