#include "framework/runtime.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

#include "framework/application.h"
#include "framework/front_end.h"

namespace fw {
namespace {

struct RuntimeState {
  Ref<Application> application;
  int exitStatus = 0;
  bool failed = false;
  bool initializersPerformed = false;
  ExceptionHelper helper = nullptr;
  std::vector<std::function<void()>> finalizers;
  std::vector<ClassDescription> classes;
  std::vector<std::string> journal;
};

RuntimeState& State() {
  static RuntimeState state;
  return state;
}

// Initialisers are registered during static initialisation, before any run, so they live apart
// from the state that RuntimeInit resets.
std::vector<std::function<void()>>& Initializers() {
  static std::vector<std::function<void()>> initializers;
  return initializers;
}

std::string Demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(name);
}

// Shows the failure to the user. The exit status is set first, so that it is right even when the
// dialog itself fails.
void ReportFailure(const std::string& className, const std::string& message) {
  auto& state = State();
  state.failed = true;
  RuntimeNote("UnhandledException " + className);
  DialogContent content;
  content.message = "An exception of class " + className + " was not handled. The application must quit.";
  content.explanation = message;
  content.buttons = {"Quit"};
  try {
    CurrentFrontEnd().ShowDialog(content);
  } catch (const EndException&) {
    // Quitting from this dialog (with the menu's Quit) is what the dialog asks for anyway; the
    // status stays that of the failure.
  }
}

const ClassDescription* FindClass(const std::string& name) {
  const auto& classes = State().classes;
  auto found = std::find_if(classes.begin(), classes.end(), [&](const ClassDescription& c) { return c.name == name; });
  return found == classes.end() ? nullptr : &*found;
}

}  // namespace

void RuntimeInit() {
  State() = RuntimeState();
  RuntimeNote("RuntimeInit");
}

void RuntimePerformInitializers() {
  auto& state = State();
  RuntimeNote("RuntimePerformInitializers");
  if (state.initializersPerformed) return;
  state.initializersPerformed = true;
  for (const auto& initializer : Initializers()) initializer();
}

void RuntimePerformFinalizers() {
  auto& state = State();
  RuntimeNote("RuntimePerformFinalizers");
  // Taken out first, so that a finaliser that registers another cannot disturb the loop.
  auto finalizers = std::move(state.finalizers);
  state.finalizers.clear();
  for (auto it = finalizers.rbegin(); it != finalizers.rend(); ++it) {
    try {
      (*it)();
    } catch (...) {
      // The process is ending; a finaliser's failure must not keep the others from running.
      state.failed = true;
    }
  }
  state.application.reset();
}

int RuntimeExit() {
  const auto& state = State();
  RuntimeNote("RuntimeExit");
  return state.failed ? 1 : state.exitStatus;
}

bool RuntimeAddInitializer(std::function<void()> initializer) {
  Initializers().push_back(std::move(initializer));
  return true;
}

void RuntimeAddFinalizer(std::function<void()> finalizer) { State().finalizers.push_back(std::move(finalizer)); }

Ref<RuntimeException> CallFunctionWithExceptionHandling(void (*function)(void*), void* argument) {
  try {
    function(argument);
  } catch (RuntimeException&) {
    // The exception object is kept alive by its exception_ptr; the handle points into it, so the
    // caller gets the very object raised, with its class.
    auto holder = std::make_shared<std::exception_ptr>(std::current_exception());
    try {
      std::rethrow_exception(*holder);
    } catch (RuntimeException& raised) {
      return Ref<RuntimeException>(std::shared_ptr<RuntimeException>(holder, &raised));
    }
  }
  return Ref<RuntimeException>();
}

void RuntimeSetExceptionHelper(ExceptionHelper helper) {
  RuntimeNote("RuntimeSetExceptionHelper");
  State().helper = helper;
}

ExceptionHelper RuntimeExceptionHelper() {
  auto helper = State().helper;
  return helper ? helper : &CallFunctionWithExceptionHandling;
}

void RuntimeInitExternalClasses() {
  RuntimeNote("RuntimeInitExternalClasses");
  // The framework's application class handles none of its events itself.
  if (!FindClass("Application")) RuntimeRegisterClass({"Application", "", {}});
}

void InitPluginEntrypoints() {
  // The plug-in classes are linked into the program, so there is nothing to resolve at run time.
  RuntimeNote("InitPluginEntrypoints");
}

void RunFrameworkInitialization(void (*lateStartup)()) {
  RuntimeNote("RunFrameworkInitialization");
  if (lateStartup) lateStartup();
}

void RuntimeRegisterAppObject(Ref<Application> application) {
  RuntimeNote("RuntimeRegisterAppObject");
  State().application = std::move(application);
}

Ref<Application> GetAppObject() { return State().application; }

void UnhandledException(std::exception_ptr exception) {
  if (!exception) return;
  try {
    std::rethrow_exception(exception);
  } catch (const RuntimeException& raised) {
    UnhandledException(raised);
  } catch (const std::exception& raised) {
    ReportFailure(Demangled(typeid(raised).name()), raised.what());
  } catch (...) {
    auto* type = abi::__cxa_current_exception_type();
    ReportFailure(type ? Demangled(type->name()) : "an unknown class", "");
  }
}

void UnhandledException(const RuntimeException& exception) {
  if (const auto* end = dynamic_cast<const EndException*>(&exception)) {
    // A quit that was not taken by the event loop (during start-up, say) is still a quit.
    RuntimeNote("UnhandledException EndException");
    RuntimeSetExitStatus(end->ExitCode());
    return;
  }
  ReportFailure(exception.ClassName(), exception.Message());
}

void RuntimeSetExitStatus(int status) { State().exitStatus = status; }

void RuntimeRegisterClass(ClassDescription description) {
  auto& classes = State().classes;
  classes.erase(std::remove_if(classes.begin(), classes.end(),
                               [&](const ClassDescription& c) { return c.name == description.name; }),
                classes.end());
  classes.push_back(std::move(description));
}

bool RuntimeIsEventHandled(const void* object, const std::string& className, const std::string& eventName,
                            bool includeParents) {
  if (!object) throw NilObjectException();
  if (!FindClass(className) && !State().initializersPerformed) RuntimePerformInitializers();
  // The depth bound keeps a mistaken parent chain that loops from hanging the lookup.
  std::string name = className;
  for (int depth = 0; depth < 64 && !name.empty(); ++depth) {
    const auto* description = FindClass(name);
    if (!description) return false;
    const auto& handlers = description->eventHandlers;
    if (std::find(handlers.begin(), handlers.end(), eventName) != handlers.end()) return true;
    if (!includeParents) return false;
    name = description->parent;
  }
  return false;
}

void RuntimeNote(const std::string& step) { State().journal.push_back(step); }

const std::vector<std::string>& RuntimeJournal() { return State().journal; }

}  // namespace fw
