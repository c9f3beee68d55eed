#pragma once

#include <string>

#include "framework/ref.h"
#include "framework/window.h"

// The program's two message dialogs share their build: icon 0, the message and the explanation
// unchanged, the alternate button hidden, the application brought to the front right before the
// dialog is shown, within `parent` when one is given.

// Asks `message` with the two buttons "Run" and "Don’t Run" and gives true only when the user
// pressed "Run"; any other button, or none, gives false. It never quits.
bool ShowYesNoQuestion(const std::string& message, const std::string& explanation, fw::Ref<fw::Window> parent);

namespace General {

// Shows `message` and `explanation` with the one button "Quit", then quits the application with exit
// code 0 whatever the user did. Nothing of the caller runs after it.
[[noreturn]] void ShowAlertQuit(const std::string& message, const std::string& explanation, fw::Ref<fw::Window> parent);

// Makes the application the active one, in front of all others.
void BringFrontmostMe();

}  // namespace General
