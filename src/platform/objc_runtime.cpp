#include "platform/objc_runtime.h"

#include <filesystem>
#include <map>
#include <variant>
#include <vector>

#include "framework/application.h"
#include "framework/event_loop.h"
#include "framework/folder_item.h"
#include "framework/front_end.h"
#include "framework/os.h"
#include "framework/runtime.h"
#include "platform/objc_runtime_testing.h"

namespace platform {
namespace {

class ApplicationClass : public Object {
 public:
  std::string Description() const override { return "NSApplication"; }
};

class SharedApplicationObject : public Object {
 public:
  std::string Description() const override { return "<NSApplication: shared application>"; }
};

// Both live for the whole process, as the platform's class and shared application do.
ApplicationClass& TheApplicationClass() {
  static ApplicationClass* theClass = new ApplicationClass();
  return *theClass;
}

SharedApplicationObject& TheSharedApplication() {
  static SharedApplicationObject* shared = new SharedApplicationObject();
  return *shared;
}

// The log exists for the tests alone, so sends are logged only while a test observes.
struct Observation {
  int observers = 0;
  std::vector<MessageSend> log;
};

Observation& Observed() {
  static Observation observation;
  return observation;
}

void Record(id receiver, SEL sel, std::variant<std::monostate, id, BOOL> argument) {
  auto& observed = Observed();
  if (observed.observers > 0) observed.log.push_back({receiver, sel->name, argument});
}

[[noreturn]] void Unrecognized(id receiver, SEL sel, const char* argumentKind) {
  const bool isClass = receiver == &TheApplicationClass();
  throw UnrecognizedSelectorException(std::string(isClass ? "+[" : "-[") + "NSApplication " + sel->name +
                                      "]: unrecognized selector sent to " + (isClass ? "class" : "instance") +
                                      " (with " + argumentKind + ")");
}

// What the standard About panel shows, read from the application object's version data: the
// executable's name, the short version with the non-release version in parentheses, and the notice.
fw::AboutPanelContent AboutPanelContent() {
  fw::AboutPanelContent content;
  auto application = fw::GetAppObject();
  if (!application) {
    // Without an application object there are no version data; the panel still names the program.
    content.applicationName = fw::ExecutablePath().filename().string();
    return content;
  }
  content.applicationName = application->ExecutableFile()->Name();
  std::string shortVersion = application->ShortVersion;
  if (shortVersion.empty())
    shortVersion = std::to_string(application->MajorVersion) + "." + std::to_string(application->MinorVersion) + "." +
                   std::to_string(application->BugVersion);
  content.version = shortVersion + " (" + std::to_string(application->NonReleaseVersion) + ")";
  content.notice = application->LongVersion;
  return content;
}

}  // namespace

id NSClassFromString(const std::string& name) { return name == "NSApplication" ? &TheApplicationClass() : nil; }

SEL sel_registerName(const std::string& name) {
  static std::map<std::string, Selector> selectors;
  auto [found, inserted] = selectors.try_emplace(name, Selector{name});
  return &found->second;
}

id SharedApplication() {
  auto sharedApplicationSelector = sel_registerName("sharedApplication");
  auto applicationClass = NSClassFromString("NSApplication");
  return objc_msgSend(applicationClass, sharedApplicationSelector);
}

id objc_msgSend(id receiver, SEL sel) {
  Record(receiver, sel, std::monostate());
  if (receiver == nil) return nil;
  if (receiver == &TheApplicationClass() && sel->name == "sharedApplication") return &TheSharedApplication();
  Unrecognized(receiver, sel, "no argument");
}

id objc_msgSend(id receiver, SEL sel, id argument) {
  Record(receiver, sel, argument);
  if (receiver == nil) return nil;
  if (receiver == &TheSharedApplication()) {
    if (sel->name == "orderFrontStandardAboutPanel:") {
      fw::CurrentFrontEnd().ShowAboutPanel(AboutPanelContent());
      return nil;
    }
    if (sel->name == "terminate:") {
      fw::RuntimeTerminate();
      return nil;
    }
  }
  Unrecognized(receiver, sel, "an object argument");
}

id objc_msgSend(id receiver, SEL sel, BOOL argument) {
  Record(receiver, sel, argument);
  if (receiver == nil) return nil;
  // A terminal has no order of windows or applications: there is nothing to bring forward.
  if (receiver == &TheSharedApplication() && sel->name == "activateIgnoringOtherApps:") return nil;
  Unrecognized(receiver, sel, "a BOOL argument");
}

MessageSendObserver::MessageSendObserver() { ++Observed().observers; }

MessageSendObserver::~MessageSendObserver() {
  if (--Observed().observers == 0) Observed() = Observation{};
}

const std::vector<MessageSend>& MessageSendLog() { return Observed().log; }

void ClearMessageSendLog() { Observed().log.clear(); }

}  // namespace platform
