#pragma once

namespace fw {

// The yield point that long loops call at the end of each pass. The program is single-threaded, so
// there is nothing to yield to; a test can see each call through background_task_testing.h.
void RuntimeBackgroundTask();

}  // namespace fw
