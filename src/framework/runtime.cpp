#include "framework/runtime.h"

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

#include "framework/application.h"
#include "framework/front_end.h"
#include "framework/runtime_testing.h"

namespace fw {
namespace {

struct RuntimeState {
  Ref<Application> application;
  int exitStatus = 0;
  bool failed = false;
  ExceptionHelper helper = nullptr;
  std::vector<std::function<void()>> finalizers;
};

RuntimeState& State() {
  static RuntimeState state;
  return state;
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

}  // namespace

void RuntimeInit() { State() = RuntimeState(); }

void RuntimePerformInitializers() {}

void RuntimePerformFinalizers() {
  auto& state = State();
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
  return state.failed ? 1 : state.exitStatus;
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

void RuntimeSetExceptionHelper(ExceptionHelper helper) { State().helper = helper; }

ExceptionHelper RuntimeExceptionHelper() { return State().helper; }

// The framework's classes are compiled in, so there is nothing to make known.
void RuntimeInitExternalClasses() {}

// The plug-in classes are linked into the program, so there is nothing to resolve at run time.
void InitPluginEntrypoints() {}

void RunFrameworkInitialization(void (*lateStartup)()) {
  if (lateStartup) lateStartup();
}

void RuntimeRegisterAppObject(Ref<Application> application) { State().application = std::move(application); }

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
    RuntimeSetExitStatus(end->ExitCode());
    return;
  }
  ReportFailure(exception.ClassName(), exception.Message());
}

void RuntimeSetExitStatus(int status) { State().exitStatus = status; }

bool RuntimeIsEventHandled(const Application* object, const std::string& /*className*/, const std::string& eventName,
                           bool /*includeParents*/) {
  if (!object) throw NilObjectException();
  return object->HandlesEvent(eventName);
}

}  // namespace fw
