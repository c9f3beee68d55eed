#pragma once

#include "framework/ref.h"

namespace fw {

class MenuItem;

// The event loop: shows the application's menu bar, raises Open once, then carries out the menu
// items the user chooses until the application ends, and raises Close. It returns when the
// application has ended. Every event runs through the exception wrapper that start-up installed
// (RuntimeSetExceptionHelper): a quit ends the application with its code, any other
// RuntimeException goes to the default handling (exit status 1) and ends the application too.
// Other exceptions pass on to the caller. Raises NilObjectException without an application object
// or a wrapper.
void RuntimeRun();

// Ends the application with `exitCode`: raises EndException, so that nothing after the call runs;
// the event loop takes it, raises Close and ends with that code.
[[noreturn]] void Quit(int exitCode);

// Asks the running event loop to end once the current event is over, with the exit status as it
// stands. Outside the event loop it does nothing.
void RuntimeTerminate();

// Carries out the choice of `item`: the item's own action first (the Quit item quits), else the
// handler that the application bound to the item's name.
void ChooseMenuItem(const Ref<MenuItem>& item);

}  // namespace fw
