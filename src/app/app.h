#pragma once

#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/ref.h"

namespace fw {
class FolderItem;
class Window;
}  // namespace fw

// The application object. The Open flow and the run are its own work; its members for the scan
// and the activation test, the question dialog and the About item are short forwarders (in
// app_forwarders.cpp) to free functions of src/fonts and src/ui, which know nothing of App.
//
// The members' names mix styles (Event_Open, AppAbout_Action, localizeAboutMenu, terminate, Fonts)
// because each is the program's established name for that member; they keep them.
class App : public fw::Application {
 public:
  App();

  void Event_Open() override;
  void Event_Close() override;
  virtual bool AppAbout_Action();
  virtual void terminate();
  virtual void Constructor();

  // The two events App handles: Open and Close.
  bool HandlesEvent(const std::string& eventName) const override;

 private:
  friend struct AppTestPeer;  // src/app's tests reach the private members through it

  bool IsEventImplemented(const std::string& eventName);
  void GetAllActivatedTempFonts(fw::Ref<fw::FolderItem> folder);
  void localizeAboutMenu();
  void Run();
  bool ShowAlertYesNo(const std::string& message, const std::string& explanation, fw::Ref<fw::Window> parent);
  bool IsActivated(fw::Ref<fw::FolderItem> file);

  // The activated font files the scan found, in the order found.
  std::vector<fw::Ref<fw::FolderItem>> Fonts;
};

// The global accessor of the application object (C++ cannot give it the class's own name).
fw::Ref<App> TheApp();
