/*
 * Implements the Application members that start-up and the event loop call: version data stored
 * once, the menu bar the loop shows, the executable's own file, and a name-keyed table of menu
 * handlers that HandleMenuCommand looks up and runs.
 */
#include "framework/application.h"

#include <utility>

#include "framework/folder_item.h"
#include "framework/menu.h"
#include "framework/os.h"

namespace fw {

// Answers false for every name, so only a class that overrides this reports events as handled.
bool Application::HandlesEvent(const std::string& /*eventName*/) const { return false; }

void Application::_x_SetVersionData(std::int64_t majorVersion, std::int64_t minorVersion, std::int64_t bugVersion,
                                    std::int64_t nonReleaseVersion, std::int64_t stageCode,
                                    const std::string& longVersion, const std::string& shortVersion,
                                    const std::string& packageInfo) {
  MajorVersion = majorVersion;
  MinorVersion = minorVersion;
  BugVersion = bugVersion;
  NonReleaseVersion = nonReleaseVersion;
  StageCode = stageCode;
  LongVersion = longVersion;
  ShortVersion = shortVersion;
  PackageInfo = packageInfo;
}

void Application::MenuBar(Ref<fw::MenuBar> menuBar) { menuBar_ = std::move(menuBar); }

Ref<FolderItem> Application::ExecutableFile() const {
  const auto path = ExecutablePath();
  // An empty path is refused with IOException rather than turned into a FolderItem.
  if (path.empty()) throw IOException("The program's own file cannot be found.");
  return New<FolderItem>(path.string());
}

void Application::AddMenuHandler(const std::string& name, MenuHandler handler) {
  menuHandlers_[name] = std::move(handler);
}

bool Application::HandleMenuCommand(const std::string& name) {
  auto found = menuHandlers_.find(name);
  // A name that was never bound, or that is bound to an empty function, counts as not handled.
  if (found == menuHandlers_.end() || !found->second) return false;
  // A copy, so that a handler that binds another under its own name still runs to its end.
  auto handler = found->second;
  return handler(*this);
}

void Application::SetSupportsHiDPI(bool /*supports*/) {}

void DesktopApplication::EnableDarkModeSupport() {}

}  // namespace fw
