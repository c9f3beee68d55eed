#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "tests/support/child_end.h"

namespace testing_support {

// What a check run in a child process gave: `passed` only when it answered true in time;
// otherwise `reason` says what happened (answered false, raised, crashed, or ran out of time).
struct ForkedCheckResult {
  bool passed = false;
  std::string reason;
};

// Runs `check` in a forked child process and kills it after `timeLimit`, so that code which may
// never end, or may overflow its stack, fails the test instead of hanging or ending the test
// executable. `check` must not use test assertions (they would be recorded in the child).
ForkedCheckResult RunForked(const std::function<bool()>& check, std::chrono::milliseconds timeLimit);

}  // namespace testing_support
