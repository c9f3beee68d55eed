#include "app/app.h"

#include "framework/runtime.h"
#include "platform/objc_runtime.h"

// `Fonts` is created empty by its member initialiser, before Constructor runs.
App::App() = default;

// Nothing to set up: the work starts with the Open event.
void App::Constructor() {}

// The application object is reached through the accessor on purpose, though it is the receiver.
void App::Event_Close() { TheApp()->terminate(); }

void App::terminate() {
  // The shared application is told to terminate with itself as the sender, as the platform's own
  // Quit command does. Nothing is read back.
  auto sharedApplication = platform::SharedApplication();
  auto terminateSelector = platform::sel_registerName("terminate:");
  platform::objc_msgSend(sharedApplication, terminateSelector, sharedApplication);
}

bool App::HandlesEvent(const std::string& eventName) const { return eventName == "Open" || eventName == "Close"; }

bool App::IsEventImplemented(const std::string& eventName) {
  return fw::RuntimeIsEventHandled(this, "App", eventName, true);
}

fw::Ref<App> TheApp() { return fw::Cast<App>(fw::GetAppObject()); }
