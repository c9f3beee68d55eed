#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "framework/exceptions.h"
#include "framework/ref.h"

namespace fw {

class Application;

// The runtime: what the program's start-up calls around its own steps, from the process entry to
// the exit status. All of it runs on the main thread.

// Resets the runtime for a new run: no application object, exit status 0, an empty journal and no
// finalisers. The initialisers registered by the program stay.
void RuntimeInit();

// Runs the registered initialisers, each once per run.
void RuntimePerformInitializers();

// Runs the finalisers, the last registered first, then lets go of the application object. Each
// finaliser runs even when one before it fails.
void RuntimePerformFinalizers();

// The process exit status: 1 once an exception reached the default handling, else the code of the
// quit that ended the application, else 0.
int RuntimeExit();

// Initialisers are registered once per process (during static initialisation); finalisers per run.
bool RuntimeAddInitializer(std::function<void()> initializer);
void RuntimeAddFinalizer(std::function<void()> finalizer);

// The exception wrapper: calls `function(argument)`, gives back the RuntimeException that escaped
// from it (of whatever subclass, the very object raised) or Nil when it returned normally. Any other
// exception passes on to the caller.
using ExceptionHelper = Ref<RuntimeException> (*)(void (*function)(void*), void* argument);
Ref<RuntimeException> CallFunctionWithExceptionHandling(void (*function)(void*), void* argument);

// The wrapper the event loop calls each event through. Without one, it uses the framework's own.
void RuntimeSetExceptionHelper(ExceptionHelper helper);
ExceptionHelper RuntimeExceptionHelper();

// Start-up steps of the framework's own.
void RuntimeInitExternalClasses();
void InitPluginEntrypoints();
void RunFrameworkInitialization(void (*lateStartup)());

// The application object: registered once at start-up and held by the runtime until the finalisers.
void RuntimeRegisterAppObject(Ref<Application> application);
Ref<Application> GetAppObject();

// The default handling of an exception that escaped: an EndException is a quit and sets the exit
// status to its code; anything else is shown in a one-button dialog (its class and message) and the
// exit status becomes 1.
void UnhandledException(std::exception_ptr exception);
void UnhandledException(const RuntimeException& exception);

// Sets the exit status of a quit; a failure already reported keeps the status at 1.
void RuntimeSetExitStatus(int status);

// What the runtime knows of a class: its name, its parent's name and the events it handles.
struct ClassDescription {
  std::string name;
  std::string parent;
  std::vector<std::string> eventHandlers;
};
void RuntimeRegisterClass(ClassDescription description);

// Whether the class named `className` handles `eventName`; with `includeParents`, a handler of one
// of its parent classes counts too. A class not known yet makes the initialisers run first.
bool RuntimeIsEventHandled(const void* object, const std::string& className, const std::string& eventName,
                            bool includeParents);

// The journal of this run: the runtime's steps and events in the order they happened, so that the
// order of start-up can be seen from outside.
void RuntimeNote(const std::string& step);
const std::vector<std::string>& RuntimeJournal();

}  // namespace fw
