#pragma once

#include <functional>

namespace fw {

// What the tests see of the yield point of background_task.h: a hook called at each yield while it
// is set. None is set until a test sets one; setting an empty function removes it.
void SetBackgroundTaskHook(std::function<void()> hook);

}  // namespace fw
