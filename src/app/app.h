#pragma once

#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/ref.h"

namespace fw {
class FolderItem;
class Window;
}  // namespace fw

// The application object. Its members live in the folder of the work they do: the Open flow and
// the run in src/app, the dialogs and the About item in src/ui, the scan and the activation test
// in src/fonts.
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
  friend struct AppTestPeer;  // the tests reach the private members through it

  bool IsEventImplemented(const std::string& eventName);
  void GetAllActivatedTempFonts(fw::Ref<fw::FolderItem> folder);
  void TestFontFile(fw::Ref<fw::FolderItem> file);  // the name test, then the activation test
  void localizeAboutMenu();
  void Run();
  bool ShowAlertYesNo(const std::string& message, const std::string& explanation, fw::Ref<fw::Window> parent);
  bool IsActivated(fw::Ref<fw::FolderItem> file);

  // The activated font files the scan found, in the order found.
  std::vector<fw::Ref<fw::FolderItem>> Fonts;
};

// The global accessor of the application object (C++ cannot give it the class's own name).
fw::Ref<App> TheApp();
