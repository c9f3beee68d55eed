#pragma once

#include <exception>
#include <string>
#include <utility>

namespace fw {

// The root of every failure the framework reports. Its class name is shown, with the message, when
// an exception reaches the framework's default handling.
class RuntimeException : public std::exception {
 public:
  explicit RuntimeException(std::string message = "") : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  virtual std::string ClassName() const { return "RuntimeException"; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

#define FW_DECLARE_EXCEPTION(Name, Base, DefaultMessage)                              \
  class Name : public Base {                                                          \
   public:                                                                            \
    explicit Name(std::string message = DefaultMessage) : Base(std::move(message)) {} \
    std::string ClassName() const override { return #Name; }                          \
  };

FW_DECLARE_EXCEPTION(NilObjectException, RuntimeException, "A call was made through a Nil object.")
FW_DECLARE_EXCEPTION(IOException, RuntimeException, "")
FW_DECLARE_EXCEPTION(IllegalCastException, RuntimeException, "An object was cast to a class it does not belong to.")
FW_DECLARE_EXCEPTION(RegExException, RuntimeException, "")
FW_DECLARE_EXCEPTION(RegExSearchPatternException, RegExException, "")
FW_DECLARE_EXCEPTION(UnsupportedOperationException, RuntimeException, "")

#undef FW_DECLARE_EXCEPTION

// Raised by Quit: it unwinds the current call chain to the event loop, which ends the application
// with the exit code it carries. It is not a failure and is never shown.
class EndException : public RuntimeException {
 public:
  explicit EndException(int exitCode) : RuntimeException("The application is quitting."), exitCode_(exitCode) {}
  std::string ClassName() const override { return "EndException"; }
  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

}  // namespace fw
