#pragma once

#include <exception>
#include <string>

#include "framework/exceptions.h"
#include "framework/ref.h"

namespace fw {

class Application;

// The runtime: what the program's start-up calls around its own steps, from the process entry to
// the exit status. All of it runs on the main thread.

// Resets the runtime for a new run: no application object, no exception wrapper, exit status 0
// and no finalisers.
void RuntimeInit();

// The start-up step for the runtime's initialisers. The program's classes are compiled in and say
// themselves which events they handle, so there is nothing to initialise.
void RuntimePerformInitializers();

// Runs the finalisers, the last registered first, then lets go of the application object. Each
// finaliser runs even when one before it fails.
void RuntimePerformFinalizers();

// The process exit status: 1 once an exception reached the default handling, else the code of the
// quit that ended the application, else 0.
int RuntimeExit();

// The exception wrapper: calls `function(argument)`, gives back the RuntimeException that escaped
// from it (of whatever subclass, the very object raised) or Nil when it returned normally. Any other
// exception passes on to the caller.
using ExceptionHelper = Ref<RuntimeException> (*)(void (*function)(void*), void* argument);
Ref<RuntimeException> CallFunctionWithExceptionHandling(void (*function)(void*), void* argument);

// Installs the wrapper that the event loop calls each event through; the event loop cannot run
// without one. The installed wrapper, or nullptr before the start-up installed one.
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

// Whether `object` handles the event `eventName`. The program's classes are compiled in, so the
// object's class answers itself (Application::HandlesEvent), the handlers it inherits included:
// that is what a caller asks with the object's own `className` and `includeParents` set, the one
// question the program asks. Raises NilObjectException for Nil.
bool RuntimeIsEventHandled(const Application* object, const std::string& className, const std::string& eventName,
                           bool includeParents);

}  // namespace fw
