#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/exceptions.h"
#include "framework/ref.h"

namespace fw {

class FolderItem;
class MenuBar;

// The application object: one per process, registered with the runtime at start-up. The program
// derives its own class from it and handles the events it needs.
class Application : public std::enable_shared_from_this<Application> {
 public:
  // A handler bound to a menu item's name. It gets the application object and answers true when it
  // handled the command.
  using MenuHandler = std::function<bool(Application&)>;

  virtual ~Application() = default;

  // Events. The framework's defaults do nothing.
  virtual void Event_Open() {}
  virtual void Event_Close() {}

  // Whether the object's class handles the event named `eventName` ("Open", "Close", ...), the
  // handlers it inherits included. The framework's own class handles none of its events itself; a
  // class that handles some overrides this with their names.
  virtual bool HandlesEvent(const std::string& eventName) const;

  // The members below are virtual like the framework's other members, so that a class of
  // application can follow what start-up does to it.

  // The version data, set once at start-up. The standard About panel reads them. The setter's name
  // is the framework's established one, which start-up calls; it stays as it is.
  virtual void _x_SetVersionData(std::int64_t majorVersion, std::int64_t minorVersion, std::int64_t bugVersion,
                                 std::int64_t nonReleaseVersion, std::int64_t stageCode, const std::string& longVersion,
                                 const std::string& shortVersion, const std::string& packageInfo);
  std::int64_t MajorVersion = 0;
  std::int64_t MinorVersion = 0;
  std::int64_t BugVersion = 0;
  std::int64_t NonReleaseVersion = 0;
  std::int64_t StageCode = 0;
  std::string LongVersion;
  std::string ShortVersion;
  std::string PackageInfo;

  // The application's menu bar; the event loop shows it when it starts.
  Ref<fw::MenuBar> MenuBar() const { return menuBar_; }
  virtual void MenuBar(Ref<fw::MenuBar> menuBar);

  // The program's own executable file (what /proc/self/exe leads to).
  Ref<FolderItem> ExecutableFile() const;

  // Binds `handler` to the menu items named `name`; a later binding of the same name replaces it.
  virtual void AddMenuHandler(const std::string& name, MenuHandler handler);

  // Binds a method of the application's own class, given as the class provides it (not bound to an
  // object). The framework calls it on the application object, which must be of that class.
  template <class C>
  void AddMenuHandler(const std::string& name, bool (C::*method)()) {
    AddMenuHandler(name, [method](Application& application) {
      auto* self = dynamic_cast<C*>(&application);
      if (!self) throw IllegalCastException();
      return (self->*method)();
    });
  }

  // Runs the handler bound to `name`; false when none is bound or the handler did not handle it.
  bool HandleMenuCommand(const std::string& name);

  // High-resolution display support. A terminal has no pixels, so there is nothing to switch on.
  static void SetSupportsHiDPI(bool supports);

 private:
  Ref<fw::MenuBar> menuBar_;
  std::map<std::string, MenuHandler> menuHandlers_;
};

// The desktop side of the application class.
struct DesktopApplication {
  // Support for the platform's dark appearance. A terminal keeps its own colours, so there is
  // nothing to switch on.
  static void EnableDarkModeSupport();
};

}  // namespace fw
