#include "framework/background_task.h"

#include <utility>

#include "framework/background_task_testing.h"

namespace fw {
namespace {
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void RuntimeBackgroundTask() {
  // The program runs on one thread and has nothing to hand the time to; only an observer, if one
  // is set, learns of the call.
  if (Hook()) Hook()();
}

void SetBackgroundTaskHook(std::function<void()> hook) { Hook() = std::move(hook); }

}  // namespace fw
