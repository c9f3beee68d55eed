#pragma once

#include <string>
#include <vector>

#include "app/app.h"
#include "framework/folder_item.h"

// The way of src/app's tests to the private members of the application object that nothing public
// reaches in a way a test can use; App names it its friend.
struct AppTestPeer {
  static std::vector<fw::Ref<fw::FolderItem>>& Fonts(App& app) { return app.Fonts; }
  static bool IsEventImplemented(App& app, const std::string& eventName) { return app.IsEventImplemented(eventName); }
  static void localizeAboutMenu(App& app) { app.localizeAboutMenu(); }
  static void Run(App& app) { app.Run(); }
};
