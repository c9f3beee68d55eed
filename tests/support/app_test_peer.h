/*
 * Static functions that each take an App and call its member of the same name, so tests reach the
 * font list and the private alert, event, activation and run steps without a wrapper object.
 */
#pragma once

#include <string>
#include <vector>

#include "app/app.h"
#include "framework/folder_item.h"
#include "framework/window.h"

// The tests' way to the private members of the application object; App names it its friend.
struct AppTestPeer {
  // Gives App's own list by reference: a test that changes it changes the application's fonts.
  static std::vector<fw::Ref<fw::FolderItem>>& Fonts(App& app) { return app.Fonts; }
  static bool IsEventImplemented(App& app, const std::string& eventName) { return app.IsEventImplemented(eventName); }
  static void GetAllActivatedTempFonts(App& app, fw::Ref<fw::FolderItem> folder) { app.GetAllActivatedTempFonts(folder); }
  static void localizeAboutMenu(App& app) { app.localizeAboutMenu(); }
  static void Run(App& app) { app.Run(); }
  static bool ShowAlertYesNo(App& app, const std::string& message, const std::string& explanation,
                             fw::Ref<fw::Window> parent) {
    return app.ShowAlertYesNo(message, explanation, parent);
  }
  static bool IsActivated(App& app, fw::Ref<fw::FolderItem> file) { return app.IsActivated(file); }
};
