#pragma once

#include "framework/menu.h"
#include "framework/ref.h"

// The application's menu bar: one File menu with the About item and the Quit item. There is one per
// process, made and built by the first call of its accessor.
class MainMenuBar : public fw::MenuBar {
 public:
  // Builds the menus; the accessor calls it once, right after making the object.
  virtual void Constructor();
  // Builds the File menu with its two items into this menu bar.
  void Untitled0();

  // The single instance; set by the accessor once the constructor has returned.
  static fw::Ref<MainMenuBar> _implicitInstance;
};

// The single MainMenuBar, made and built on the first call (C++ cannot give the accessor the
// class's own name).
fw::Ref<MainMenuBar> TheMainMenuBar();

// The About item of the application's current menu bar, found by name anywhere in its tree.
fw::Ref<fw::ApplicationMenuItem> AppAbout();

// Binds App::AppAbout_Action to the menu item named "AppAbout". A start-up step.
void ApplicationAddMenuHandlers();
