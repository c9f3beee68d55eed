#pragma once

namespace fw {

// A window of the application. The program opens none of its own; a dialog can still be shown
// within one, so the type exists.
class Window {
 public:
  virtual ~Window() = default;
};

}  // namespace fw
