#pragma once

#include <functional>

namespace fw {

// The yield point that long loops call at the end of each pass. The program is single-threaded, so
// there is nothing to yield to; the hook lets the tests see each call.
void RuntimeBackgroundTask();
void SetBackgroundTaskHook(std::function<void()> hook);

}  // namespace fw
