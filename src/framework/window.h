#pragma once

#include <string>

namespace fw {

// A window of the application. The program opens none of its own; a dialog can still be shown
// within one, so the type exists with what a dialog shows of it.
class Window {
 public:
  virtual ~Window() = default;
  std::string Title;
};

}  // namespace fw
