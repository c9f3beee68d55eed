#pragma once

#include <memory>

namespace fw {

// The application object: one per process, registered with the runtime at start-up. The program
// derives its own class from it and handles the events it needs.
class Application : public std::enable_shared_from_this<Application> {
 public:
  virtual ~Application() = default;

  // Events. The framework's defaults do nothing.
  virtual void Event_Open() {}
  virtual void Event_Close() {}
};

}  // namespace fw
