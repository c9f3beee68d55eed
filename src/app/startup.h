#pragma once

// The program's start-up, in the order the process entry runs it: the runtime is initialised and
// its initialisers run, Main brings the application up and runs the event loop, and whatever
// happened, the finalisers run and the runtime gives the exit status.
int ProgramMain();

// Installs the exception wrapper, runs the early start-up, finishes the framework's initialisation
// and runs the event loop. An exception from any of these steps skips the rest and goes to the
// framework's default handling.
void Main();

// High-resolution and dark-appearance support, the framework's classes and plug-ins, the file
// types, the application object, and the About item's handler, in this order.
void EarlyStartup();

// The application declares no document file types.
void InitFileTypes();

// Creates the application object, constructs it, sets its version data, installs its menu bar and
// registers it with the framework, in this order.
void NewAppInstance();

// Binds App::AppAbout_Action to the menu item named "AppAbout". Runs after NewAppInstance, as it
// reaches the application object through its accessor.
void ApplicationAddMenuHandlers();

// The framework's late start-up callback; there is nothing to do so late.
void LateStartup();
