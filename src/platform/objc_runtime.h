#pragma once

#include <string>

#include "framework/exceptions.h"

// The stand-in for the platform's object runtime: classes looked up by name, selectors interned by
// name, and typed message sends in place of objc_msgSend. It knows one class, NSApplication, whose
// shared application understands the messages the program sends:
//   +sharedApplication                  the shared application (always the same object)
//   -activateIgnoringOtherApps:(BOOL)   a terminal has no window order, so it is only recorded
//   -orderFrontStandardAboutPanel:(id)  shows the standard About panel through the front end
//   -terminate:(id)                     ends the framework's event loop
// Tests see the sends through objc_runtime_testing.h.

namespace platform {

// An object of the runtime: a class or an instance.
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string Description() const = 0;  // such as "NSApplication" or "<NSApplication instance>"
};

using id = Object*;
using BOOL = bool;
inline constexpr BOOL YES = true;
inline constexpr BOOL NO = false;
inline constexpr id nil = nullptr;

// A selector: one object per name for the life of the process, so selectors compare by identity.
struct Selector {
  std::string name;
};
using SEL = const Selector*;

// The class of that name, or nil for a class the runtime does not know.
id NSClassFromString(const std::string& name);

// The selector of that name, registered on first use.
SEL sel_registerName(const std::string& name);

// Sends `sel` to `receiver` without an argument, with an object argument, or with a BOOL argument.
// A send to nil does nothing and gives nil. A selector the receiver does not understand with that
// kind of argument raises UnrecognizedSelectorException, as the platform does.
id objc_msgSend(id receiver, SEL sel);
id objc_msgSend(id receiver, SEL sel, id argument);
id objc_msgSend(id receiver, SEL sel, BOOL argument);

// The shared application, obtained as the program does before each message it sends it: the
// selector `sharedApplication` is registered, the class NSApplication looked up by name, and the
// class sent `sharedApplication`. Nothing is cached, so every call makes the one send again.
id SharedApplication();

class UnrecognizedSelectorException : public fw::RuntimeException {
 public:
  using fw::RuntimeException::RuntimeException;
  std::string ClassName() const override { return "UnrecognizedSelectorException"; }
};

}  // namespace platform
