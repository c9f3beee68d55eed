#pragma once

#include <functional>

#include "app/app.h"
#include "framework/ref.h"

// What the tests change of the start-up of startup.h: how NewAppInstance creates the application
// object. A normal run always creates an App.

// Puts `factory` in place of the creation of the application object, so that a test can watch a
// failing start-up; an empty factory puts the real one back.
void SetAppFactory(std::function<fw::Ref<App>()> factory);
